// The vector surfaces, read back by real readers: poppler for PDF, an XML
// look at the SVG. Also what a failing sink does, and rasters drawn on
// several threads at once.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <span>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "render/render_test_util.h"

namespace vellaro::render {
namespace {

using B = WmfBuilder;
using Bytes = std::vector<std::uint8_t>;

// A page with a rule and a text, `width` x `height` thousandths of an inch.
Bytes Page(std::string_view text, int width = 8270, int height = 11690) {
  B b(0, 0, width, height, 1000);
  b.Rec(kSetMapMode, {8}).Rec(kSetWindowExt, {height, width});
  b.Font(-200, "Times New Roman").Select(0).Rec(kSetBkMode, {1});
  b.Text(1000, 1000, text);
  b.Rec(kMoveTo, {2000, 1000}).Rec(kLineTo, {2000, 7000});
  return b.Finish();
}

TEST(SurfacesTest, PdfHasOnePageAMetafileWithItsTextAsText) {
  TempDir dir;
  const std::string path = dir.path() + "/out.pdf";
  std::ofstream file(path, std::ios::binary);
  std::size_t writes = 0;
  PdfDocument pdf([&](std::string_view bytes) {
    ++writes;
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return file.good();
  });
  ASSERT_TRUE(pdf.AddPage(Page("First page")).ok());
  const std::size_t after_first = writes;
  ASSERT_TRUE(pdf.AddPage(Page("Second page: caf\xE9", 11690, 8270)).ok());
  EXPECT_GT(writes, after_first);  // pages stream out as they are done
  EXPECT_EQ(pdf.AddPage(Bytes{1, 2, 3}).code, RenderCode::kNotAMetafile);
  ASSERT_TRUE(pdf.Finish().ok());
  EXPECT_EQ(pdf.AddPage(Page("late")).code, RenderCode::kInvalidArgument);
  file.close();

  const std::string info = Output("pdfinfo '" + path + "'");
  EXPECT_NE(info.find("Pages:           2"), std::string::npos) << info;
  EXPECT_NE(Output("pdfinfo -f 1 -l 2 '" + path + "'")
                .find("Page    2 size:  841.68 x 595.44 pts"),
            std::string::npos);
  EXPECT_NE(Output("pdftotext -f 1 -l 1 '" + path + "' -").find("First page"),
            std::string::npos);
  EXPECT_NE(Output("pdftotext -f 2 -l 2 '" + path + "' -")
                .find("Second page: caf\xC3\xA9"),
            std::string::npos);
  EXPECT_NE(Output("pdffonts '" + path + "'").find("LiberationSerif"),
            std::string::npos);
}

TEST(SurfacesTest, AnAbandonedPdfWritesNothingMore) {
  std::string out;
  {
    PdfDocument pdf([&](std::string_view b) {
      out.append(b);
      return true;
    });
    ASSERT_TRUE(pdf.AddPage(Page("x")).ok());
    out = "after the page";
  }
  EXPECT_EQ(out, "after the page");
}

TEST(SurfacesTest, EmptyPdfWritesNothing) {
  std::string out;
  PdfDocument pdf([&](std::string_view b) {
    out.append(b);
    return true;
  });
  EXPECT_TRUE(pdf.Finish().ok());
  EXPECT_TRUE(out.empty());
}

TEST(SurfacesTest, SvgIsSizedAtNinetySixToTheInch) {
  std::string svg;
  ASSERT_TRUE(RenderSvg(Page("Hello", 1000, 2000), [&](std::string_view b) {
                svg.append(b);
                return true;
              }).ok());
  EXPECT_NE(svg.find("<svg"), std::string::npos);
  EXPECT_NE(svg.find("width=\"96px\" height=\"192px\""), std::string::npos)
      << svg.substr(0, 300);
  EXPECT_NE(svg.find("</svg>"), std::string::npos);
}

TEST(SurfacesTest, APageLargerThanTwoHundredInchesIsScaledDownToFit) {
  // 65534 x 32767 inches, one unit an inch, with text in an em of 30000
  // units and shapes across the whole frame. Both vector surfaces draw it
  // 200 inches wide, keeping its aspect, an exclusive-or fill across it
  // included (a raster operation the SVG surface draws as an image); and
  // what they drew does not spoil the fonts for the pages after it.
  B b(-32767, -16384, 32767, 16383, 1);
  b.Rec(kSetBkMode, {1}).Font(-30000, "Arial", 700).Select(0);
  b.Text(-30000, -16000, "Huge");
  b.Rect(-32000, -16000, 32000, 16000);
  b.Rec(kEllipse, {16000, 32000, -16000, -32000});
  b.Brush(0, 0x0000FF).Select(1).Rec(kSetRop2, {7});
  b.Rect(-32000, -16000, 32000, 16000);
  const Bytes giant = b.Finish();
  std::string svg;
  ASSERT_TRUE(RenderSvg(giant, [&](std::string_view bytes) {
                svg.append(bytes);
                return true;
              }).ok());
  EXPECT_NE(svg.find("width=\"19200px\" height=\"9600px\""), std::string::npos)
      << svg.substr(0, 300);
  std::string pdf;
  PdfDocument document([&](std::string_view bytes) {
    pdf.append(bytes);
    return true;
  });
  ASSERT_TRUE(document.AddPage(giant).ok());
  ASSERT_TRUE(document.Finish().ok());
  EXPECT_NE(pdf.find("/MediaBox [ 0 0 14400 7200 ]"), std::string::npos);

  B after(0, 0, 400, 100, 100);
  after.Rec(kSetBkMode, {1}).Font(-40, "Arial", 700).Select(0);
  after.Text(10, 10, "Huge");
  EXPECT_FALSE(FindInk(Draw(after.Finish(), 400, 100)).empty());
}

TEST(SurfacesTest, SvgDrawsTextUnderARasterOperationInAStretchedFont) {
  // A page found by fuzzing: text under a "lighten" pen (SVG has no such
  // blend mode) in a font stretched some seventy times, running past the
  // page; cairo's image of that area failed the whole picture. The page
  // comes out whole, plain painting standing in for the operation.
  const Bytes page = {
      0xD7, 0xCD, 0xC6, 0x9A, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xD0, 0x07,
      0x78, 0x05, 0xA0, 0x05, 0x00, 0x08, 0x00, 0x00, 0x19, 0x50, 0x01, 0x00,
      0x09, 0x00, 0x00, 0x03, 0xCE, 0x00, 0x00, 0x00, 0x08, 0x00, 0x1C, 0x00,
      0x00, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00, 0x04, 0x01, 0x08, 0x00,
      0x05, 0x00, 0x00, 0x00, 0x0B, 0x02, 0x00, 0x00, 0x00, 0x00, 0x05, 0x00,
      0x00, 0x00, 0x0C, 0x02, 0x78, 0x05, 0xD0, 0x07, 0x05, 0x00, 0x00, 0x00,
      0x0D, 0xFB, 0x0A, 0x00, 0x0A, 0x00, 0x05, 0x00, 0x00, 0x00, 0x0E, 0x02,
      0xBC, 0x02, 0xE8, 0x03, 0x1C, 0x00, 0x00, 0x00, 0xFB, 0x02, 0x88, 0xFF,
      0x00, 0x27, 0x00, 0x00, 0x00, 0x00, 0xBC, 0x02, 0x00, 0x01, 0x00, 0x00,
      0x00, 0x00, 0x00, 0x00, 0x41, 0x72, 0x92, 0x9F, 0x93, 0x00, 0x00, 0x00,
      0x00, 0x00, 0x00, 0x1E, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
      0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
      0x04, 0x00, 0x00, 0x00, 0x2D, 0x01, 0x00, 0x00, 0x05, 0x00, 0x00, 0x00,
      0x09, 0x02, 0x00, 0x00, 0x80, 0x00, 0x04, 0x00, 0x00, 0x00, 0x2E, 0x01,
      0x18, 0x00, 0x11, 0x00, 0x00, 0x00, 0x21, 0x05, 0x15, 0x00, 0x52, 0x73,
      0x66, 0x6E, 0x74, 0x74, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
      0x00, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00, 0x2D, 0x01, 0x02, 0x00,
      0x04, 0x00, 0x00, 0x00, 0x2D, 0x01, 0x03, 0x00, 0x07, 0x00, 0x00, 0x00,
      0x1B, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x05, 0x00, 0x00, 0x00,
      0x14, 0x02, 0x5D, 0x64,
  };
  std::string svg;
  EXPECT_EQ(RenderSvg(page,
                      [&](std::string_view bytes) {
                        svg.append(bytes);
                        return true;
                      })
                .code,
            RenderCode::kMalformed);  // it ends inside a record
  EXPECT_NE(svg.find("</svg>"), std::string::npos);
}

TEST(SurfacesTest, ARefusingSinkFailsTheOutput) {
  auto refuse = [](std::string_view) { return false; };
  PdfDocument pdf(refuse);
  RenderStatus added = pdf.AddPage(Page("x"));
  RenderStatus finished = pdf.Finish();
  EXPECT_TRUE(added.code == RenderCode::kOutputFailed ||
              finished.code == RenderCode::kOutputFailed);
  EXPECT_EQ(RenderSvg(Page("x"), refuse).code, RenderCode::kOutputFailed);
}

// Rasters drawn on several threads at once, each thread drawing every
// page in an order of its own while the font cache is still empty, are the
// rasters drawn alone: nothing of one drawing reaches another. PDF
// documents of the same pages written beside them (on faces of their own)
// hold every page's text.
TEST(SurfacesTest, RastersDrawnOnSeveralThreadsAtOnceAreTheSameAsAlone) {
  const std::vector<std::pair<std::string_view, int>> faces = {
      {"Arial", 400},
      {"Times New Roman", 700},
      {"Courier New", 400},
      {"Arial", 700},
      {"Some Face Not Installed", 400}};
  std::vector<Bytes> pages;
  for (const auto& [face, weight] : faces) {
    B b(0, 0, 4000, 3000, 1000);
    b.Rec(kSetMapMode, {8}).Rec(kSetWindowExt, {3000, 4000});
    b.Font(-300, face, weight).Select(0).Rec(kSetBkMode, {1});
    b.Text(200, 400, face).Text(200, 900, "0123456789 ABC abc");
    b.Rec(kMoveTo, {100, 1500}).Rec(kLineTo, {3900, 2900});
    pages.push_back(b.Finish());
  }
  constexpr int kThreads = 4;
  constexpr int kPdfs = 2;
  std::vector<std::vector<Raster>> drawn(kThreads);
  TempDir dir;
  const auto pdf_path = [&](int k) {
    return dir.path() + "/" + std::to_string(k) + ".pdf";
  };
  {
    std::vector<std::thread> threads;
    for (int k = 0; k < kPdfs; ++k) {
      threads.emplace_back([&, k] {
        std::ofstream file(pdf_path(k), std::ios::binary);
        PdfDocument pdf([&](std::string_view bytes) {
          file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
          return file.good();
        });
        for (std::size_t i = 0; i < pages.size(); ++i) {
          EXPECT_TRUE(pdf.AddPage(pages[(i + k) % pages.size()]).ok());
        }
        EXPECT_TRUE(pdf.Finish().ok());
      });
    }
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([&, t] {
        drawn[t].resize(pages.size());
        for (std::size_t i = 0; i < pages.size(); ++i) {
          const std::size_t page = (i + t) % pages.size();
          EXPECT_TRUE(
              RenderRaster(pages[page], 400, 300, &drawn[t][page]).ok());
        }
      });
    }
    for (std::thread& thread : threads) thread.join();
  }
  for (std::size_t page = 0; page < pages.size(); ++page) {
    Raster alone;
    ASSERT_TRUE(RenderRaster(pages[page], 400, 300, &alone).ok());
    ASSERT_EQ(alone.rgb.size(), 400u * 300 * 3);
    for (int t = 0; t < kThreads; ++t) {
      EXPECT_TRUE(drawn[t][page].rgb == alone.rgb)
          << "page " << page << ", thread " << t;
    }
  }
  for (int k = 0; k < kPdfs; ++k) {
    const std::string text = Output("pdftotext '" + pdf_path(k) + "' -");
    for (const auto& [face, weight] : faces) {
      EXPECT_NE(text.find(face), std::string::npos) << face << " in " << k;
    }
  }
}

// A page drawn in bands of any height is the page RenderRaster draws,
// pixel for pixel: text in several faces, sizes and angles across the
// bands' edges, a wide pen, a hatched brush, a slanted line under a raster
// operation, a clip, and a record cut short (the bands draw what comes
// before it and say so).
TEST(SurfacesTest, BandsDrawThePageRenderRasterDraws) {
  B b(0, 0, 4000, 3000, 1000);
  b.Rec(kSetMapMode, {8}).Rec(kSetWindowExt, {3000, 4000});
  b.Font(-700, "Arial", 700).Select(0).Rec(kSetBkMode, {2});
  b.Rec(kSetBkColor, {0x00FF, 0x0000}).Text(150, 250, "Bands Wg");
  b.Font(-260, "Times New Roman", 400, 450).Select(1).Text(900, 2600, "slant");
  b.Pen(0, 30, 0x0000FF).Select(2).Brush(2, 0x008000, 3).Select(3);
  b.Rect(300, 1100, 3700, 1900).Rec(kMoveTo, {50, 60}).Rec(kLineTo, {3900, 80});
  b.Rec(kSetRop2, {7}).Rec(kMoveTo, {0, 0}).Rec(kLineTo, {4000, 3000});
  b.Rec(kIntersectClipRect, {2700, 3500, 2000, 500});
  b.Rec(kSetRop2, {13}).Brush(0, 0x404040).Select(4).Rect(0, 0, 4000, 3000);
  b.Raw(kPolyline, {9, 0, 1, 2});  // cut short: a count and no points
  const Bytes page = b.Finish();
  Raster whole;
  const RenderStatus drawn =
      RenderRaster(page, 400, 300, &whole, PixelLayout::kXrgb32);
  ASSERT_EQ(drawn.code, RenderCode::kMalformed);
  for (int band_rows : {2, 7, 16, 100, 300, 0}) {
    SCOPED_TRACE(band_rows);
    PageBands bands(page, 400, 300, band_rows);
    ASSERT_TRUE(bands.drawable());
    const BandedPixels pixels = bands.pixels();
    ASSERT_GT(pixels.band_rows, 0);
    for (int y = 0; y < 300; y += pixels.band_rows) {
      const int rows = std::min(pixels.band_rows, 300 - y);
      const std::span<const std::uint8_t> band = bands.Rows(y, rows);
      ASSERT_EQ(band.size(), std::size_t(rows) * 400 * 4);
      for (std::size_t i = 0; i < band.size(); i += 4) {
        // The fourth byte of each pixel is no part of its colour.
        ASSERT_TRUE(std::equal(
            band.begin() + std::ptrdiff_t(i),
            band.begin() + std::ptrdiff_t(i) + 3,
            whole.rgb.begin() + std::ptrdiff_t(std::size_t(y) * 1600 + i)))
            << "row " << y + i / 1600 << ", column " << i % 1600 / 4;
      }
    }
    EXPECT_EQ(bands.status().code, drawn.code);
    EXPECT_EQ(bands.status().diagnostic, drawn.diagnostic);
  }
  // Nothing to draw: no bands.
  PageBands none(Bytes(40, 0), 400, 300);
  EXPECT_FALSE(none.drawable());
  EXPECT_EQ(none.status().code, RenderCode::kNotAMetafile);
  EXPECT_TRUE(none.Rows(0, 10).empty());
}

}  // namespace
}  // namespace vellaro::render

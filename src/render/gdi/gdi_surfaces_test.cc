// The Windows backend: pages played by the system's metafile player.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "render/page_picture.h"
#include "render/render.h"
#include "render/wmf_builder_for_test.h"

namespace vellaro::render {
namespace {

constexpr std::uint32_t kWhite = 0xFFFFFF, kBlack = 0x000000;

std::uint32_t At(const Raster& r, int x, int y) {
  const std::uint8_t* p =
      &r.rgb[3 * (static_cast<std::size_t>(y) * r.width + x)];
  return static_cast<std::uint32_t>(p[0]) << 16 | p[1] << 8 | p[2];
}

// Dark pixels in the box [x0, x1) x [y0, y1).
int Ink(const Raster& r, int x0, int y0, int x1, int y1) {
  int ink = 0;
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) ink += (At(r, x, y) & 0xFF) < 128;
  }
  return ink;
}

// A one-inch page with a black square over its middle half.
WmfBuilder Square() {
  WmfBuilder page(0, 0, 1000, 1000, 1000);
  page.Brush(0, 0x000000).Select(0).Rect(250, 250, 750, 750);
  return page;
}

// The frame maps onto the whole raster, stretched when the aspect differs;
// the rest is white.
TEST(GdiSurfacesTest, TheFrameFillsTheRaster) {
  struct Case {
    int width, height;
  };
  for (const Case c : {Case{100, 100}, Case{200, 100}, Case{60, 180}}) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
    Raster r;
    const RenderStatus status =
        RenderRaster(Square().Finish(), c.width, c.height, &r);
    ASSERT_TRUE(status.ok()) << status.diagnostic;
    ASSERT_EQ(r.width, c.width);
    ASSERT_EQ(r.height, c.height);
    EXPECT_EQ(At(r, c.width / 2, c.height / 2), kBlack);
    EXPECT_EQ(At(r, c.width / 8, c.height / 2), kWhite);
    EXPECT_EQ(At(r, c.width / 2, c.height - 1 - c.height / 8), kWhite);
    EXPECT_EQ(At(r, c.width - 1, c.height - 1), kWhite);
  }
}

// The page's own window records place the drawing: a frame in other units
// than the page's coordinates, as report pages are written.
TEST(GdiSurfacesTest, ThePagesWindowRecordsApply) {
  WmfBuilder page(0, 0, 500, 500, 500);  // one inch, in half-thousandths
  page.Rec(kSetWindowOrg, {0, 0})
      .Rec(kSetWindowExt, {1000, 1000})
      .Brush(0, 0x000000)
      .Select(0)
      .Rect(0, 0, 500, 500);  // the top-left quarter
  Raster r;
  ASSERT_TRUE(RenderRaster(page.Finish(), 100, 100, &r).ok());
  EXPECT_EQ(At(r, 25, 25), kBlack);
  EXPECT_EQ(At(r, 75, 75), kWhite);
}

TEST(GdiSurfacesTest, TextHasInkWhereItIsWritten) {
  WmfBuilder page(0, 0, 1000, 1000, 1000);
  page.Font(-150, "Arial", 700).Select(0).Text(100, 100, "Report");
  Raster r;
  const RenderStatus status = RenderRaster(page.Finish(), 400, 400, &r);
  ASSERT_TRUE(status.ok()) << status.diagnostic;
  EXPECT_GT(Ink(r, 40, 40, 400, 110), 100);
  EXPECT_EQ(Ink(r, 0, 150, 400, 400), 0);
}

// A faulty record ends the page; what came before it is drawn.
TEST(GdiSurfacesTest, AFaultyRecordEndsThePageAfterWhatCameBefore) {
  WmfBuilder page = Square();
  page.Rec(kPolygon, {5000, 0, 0}).Rect(0, 0, 200, 200);
  Raster r;
  const RenderStatus status = RenderRaster(page.Finish(), 100, 100, &r);
  EXPECT_EQ(status.code, RenderCode::kMalformed);
  EXPECT_NE(status.diagnostic.find("META_POLYGON"), std::string::npos)
      << status.diagnostic;
  EXPECT_EQ(At(r, 50, 50), kBlack);
  EXPECT_EQ(At(r, 10, 10), kWhite);
}

TEST(GdiSurfacesTest, RefusalsLeaveNoPicture) {
  Raster r;
  const std::vector<std::uint8_t> junk(100, 'x');
  EXPECT_EQ(RenderRaster(junk, 10, 10, &r).code, RenderCode::kNotAMetafile);
  EXPECT_TRUE(r.rgb.empty());
  for (const auto& [w, h] : {std::pair{0, 10}, std::pair{10, -1},
                             std::pair{40000, 10}, std::pair{20000, 20000}}) {
    EXPECT_EQ(RenderRaster(Square().Finish(), w, h, &r).code,
              RenderCode::kInvalidArgument);
    EXPECT_TRUE(r.rgb.empty());
  }
}

TEST(GdiSurfacesTest, VectorOutputIsNotAvailable) {
  EXPECT_FALSE(VectorOutputAvailable());
  std::string out;
  const ByteSink sink = [&](std::string_view b) {
    out.append(b);
    return true;
  };
  EXPECT_EQ(RenderSvg(Square().Finish(), sink).code, RenderCode::kUnavailable);
  PdfDocument pdf(sink);
  EXPECT_EQ(pdf.AddPage(Square().Finish()).code, RenderCode::kUnavailable);
  EXPECT_EQ(pdf.Finish().code, RenderCode::kUnavailable);
  EXPECT_EQ(out, "");
}

// The message builder's page pictures over this backend: a PNG of the
// size asked for, in the narrowest form (a black and white page is 1-bit
// grey); a white one for a file that is not a page; no PDF.
TEST(GdiSurfacesTest, PagePicturesArePngsAndNoPdf) {
  class StringSink final : public vellaro::ByteSink {
   public:
    void Take(std::string_view data) override { bytes.append(data); }
    std::string bytes;
  };
  PagePictures* pictures = NativePagePictures();
  ASSERT_NE(pictures, nullptr);
  EXPECT_FALSE(pictures->MakesPdf());
  StringSink png;
  const std::vector<std::uint8_t> junk(50, 'x');
  for (const auto& [page, code] :
       {std::pair{Square().Finish(), PictureCode::kDrawn},
        std::pair{junk, PictureCode::kPartial}}) {
    png.bytes.clear();
    EXPECT_EQ(pictures->DrawPng(page, 320, 200, png).code, code);
    const std::string& b = png.bytes;
    ASSERT_GT(b.size(), 33u);
    EXPECT_EQ(b.substr(0, 8), "\x89PNG\r\n\x1a\n");
    const auto u32 = [&](std::size_t at) {
      std::uint32_t v = 0;
      for (std::size_t i = 0; i < 4; ++i) {
        v = v << 8 | static_cast<std::uint8_t>(b[at + i]);
      }
      return v;
    };
    EXPECT_EQ(u32(16), 320u);
    EXPECT_EQ(u32(20), 200u);
    EXPECT_EQ(b[24], 1);  // bit depth
    EXPECT_EQ(b[25], 0);  // grey
  }
}

}  // namespace
}  // namespace vellaro::render

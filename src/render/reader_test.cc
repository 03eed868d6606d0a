// The headers, and hostile pages: every broken record or broken limit ends
// the page with a diagnostic naming it, and what was drawn before stands.

#include <cairo.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "render/player.h"
#include "render/render_test_util.h"
#include "render/wmf_reader.h"

namespace vellaro::render {
namespace {

using B = WmfBuilder;
using Bytes = std::vector<std::uint8_t>;

TEST(ReaderTest, PageGeometryFromThePlaceableHeader) {
  const Bytes wmf = B(-100, 50, 8170, 11580, 1000).Finish();
  PageGeometry g;
  ASSERT_TRUE(ReadPageGeometry(wmf, &g).ok());
  EXPECT_EQ(g.left, -100);
  EXPECT_EQ(g.top, 50);
  EXPECT_EQ(g.right, 8170);
  EXPECT_EQ(g.bottom, 11580);
  EXPECT_EQ(g.units_per_inch, 1000);
  EXPECT_DOUBLE_EQ(g.WidthInches(), 8.27);
  EXPECT_DOUBLE_EQ(g.HeightInches(), 11.53);
}

TEST(ReaderTest, NotAMetafile) {
  const Bytes good = B(0, 0, 100, 100, 100).Finish();
  struct Case {
    const char* name;
    std::size_t at;  // a byte to change, or the length to cut to
    std::uint8_t value;
    bool cut;
    const char* why;
  };
  const Case cases[] = {
      {"empty", 0, 0, true, "too short"},
      {"headers cut", 30, 0, true, "too short"},
      {"wrong key", 0, 0x00, false, "key"},
      {"empty frame", 10, 0, false, "frame is empty"},  // right = 0
      {"zero units per inch", 14, 0, false, "units per inch"},
      {"metafile type", 22, 7, false, "metafile header"},
      {"header size", 24, 8, false, "metafile header"},
      {"version", 27, 0x05, false, "metafile header"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes wmf = good;
    if (c.cut) {
      wmf.resize(c.at);
    } else {
      wmf[c.at] = c.value;
    }
    Raster r;
    RenderStatus s = RenderRaster(wmf, 10, 10, &r);
    EXPECT_EQ(s.code, RenderCode::kNotAMetafile);
    EXPECT_NE(s.diagnostic.find(c.why), std::string::npos) << s.diagnostic;
    EXPECT_TRUE(r.rgb.empty());
  }
}

TEST(ReaderTest, BadRasterSizesAreRefused) {
  const Bytes wmf = B(0, 0, 100, 100, 100).Finish();
  Raster r;
  for (auto [w, h] :
       {std::pair{0, 10}, {10, -1}, {40000, 10}, {30000, 30000}}) {
    EXPECT_EQ(RenderRaster(wmf, w, h, &r).code, RenderCode::kInvalidArgument);
  }
}

// A StretchDIBits record of a 24-bit bitmap of `width` x `height` whose
// header is followed by `rest` zero bytes.
void StretchDibOf(B& b, std::uint32_t width, std::uint32_t height,
                  std::size_t rest) {
  Bytes p;
  for (int w : {0x20, 0xCC, 0, 1, 1, 0, 0, 10, 10, 0, 0}) B::Put16(&p, w);
  for (std::uint32_t v : {40u, width, height}) B::Put32(&p, v);
  B::Put16(&p, 1);
  B::Put16(&p, 24);
  p.resize(p.size() + rest);
  b.Raw(kStretchDib, p);
}

// A red square at the top left, drawn before the broken part.
B RedSquareFirst() {
  B b(0, 0, 100, 100, 100, 4);
  b.Pen(5, 0, 0).Select(0).Brush(0, Ref(kRed)).Select(1).Rect(0, 0, 20, 20);
  return b;
}

TEST(ReaderTest, HostilePagesEndWhereTheyBreak) {
  // The square is records 1 to 5; the broken record is record 6 at byte 100
  // (22 + 18 header bytes, then records of 16, 8, 14, 8 and 14 bytes).
  struct Case {
    const char* name;
    std::function<void(B&)> breaks;
    bool eof;
    const char* why;
  };
  std::string big_dib;
  const Case cases[] = {
      {"point count beyond the record",
       [](B& b) {
         b.Rec(kPolygon, {9000, 1, 2, 3, 4});
       },
       true,
       "record 6 (META_POLYGON) at offset 100: point count 9000 exceeds the "
       "record"},
      {"polypolygon counts beyond the record",
       [](B& b) {
         b.Rec(kPolyPolygon, {2, 60000, 60000, 1, 2});
       },
       true, "point count 120000 exceeds the record"},
      {"polygon count beyond the record",
       [](B& b) {
         b.Rec(kPolyPolygon, {500, 1});
       },
       true, "polygon count 500 exceeds the record"},
      {"record size past the end of the file",
       [](B& b) {
         b.Bytes({0xE8, 0x03, 0, 0, 0x1B, 0x04});
       },
       false,
       "record 6 at offset 100: record size 2000 bytes runs past the end"},
      {"record size below the minimum",
       [](B& b) {
         b.Bytes({1, 0, 0, 0, 0x1B, 0x04});
       },
       false, "below the minimum"},
      {"no end record", [](B&) {}, false, "ends without an end record"},
      {"record too short for its fields",
       [](B& b) {
         b.Rec(kRectangle, {10, 10});
       },
       true,
       "(META_RECTANGLE) at offset 100: the record holds 4 parameter bytes, "
       "8 are needed"},
      {"text longer than the record",
       [](B& b) {
         b.Rec(kTextOut, {200, 0x4141});
       },
       true, "text of 200 bytes exceeds the record"},
      {"ExtTextOut text longer than the record",
       [](B& b) {
         b.Rec(kExtTextOut, {0, 0, 300, 0, 0x4141});
       },
       true, "text of 300 bytes exceeds the record"},
      {"palette longer than the record",
       [](B& b) {
         b.Rec(kCreatePalette, {0x300, 1000, 0, 0});
       },
       true, "palette of 1000 entries"},
      {"SaveDC nested too deep",
       [](B& b) {
         for (int i = 0; i <= kMaxSaveDepth; ++i) b.Rec(kSaveDc, {});
       },
       true, "SaveDC nesting exceeds 256"},
      {"bitmap over the size limit",
       [](B& b) { StretchDibOf(b, 20000, 20000, 24); }, true,
       "bitmap of 20000 x 20000 pixels exceeds the limit"},
      {"bitmap pixels beyond the record",
       [](B& b) { StretchDibOf(b, 100, 100, 24 + 64); }, true,
       "bitmap pixels run past the record"},
      {"object table full",
       [](B& b) {
         for (int i = 0; i < kMaxObjects; ++i) b.Brush(0, 0);
       },
       true, "object table is full"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    B b = RedSquareFirst();
    c.breaks(b);
    Raster r;
    RenderStatus s = RenderRaster(b.Finish(c.eof), 100, 100, &r);
    EXPECT_EQ(s.code, RenderCode::kMalformed);
    EXPECT_NE(s.diagnostic.find(c.why), std::string::npos) << s.diagnostic;
    EXPECT_EQ(At(r, 10, 10), kRed);
  }
}

TEST(ReaderTest, OutlandishButValidPagesDrawAndEnd) {
  // Coordinates far off the page, a huge font, a huge pen and a dashed line
  // across a stretched mapping: drawn (or clipped away) quickly, no fault.
  B b(0, 0, 100, 100, 100);
  b.Rec(kSetMapMode, {8}).Rec(kSetWindowExt, {1, 1});
  b.Pen(1, 0, 0).Select(0).Rec(kMoveTo, {-32768, -32768});
  b.Rec(kLineTo, {32767, 32767});
  b.Pen(0, 32767, 0).Select(1).Rec(kLineTo, {-32768, 0});
  b.Font(-32768, "Arial").Select(2).Text(0, 0, "W");
  b.Rec(kEllipse, {32767, 32767, -32768, -32768});
  b.Rec(kArc, {0, 0, 0, 0, 1, 1, 1, 1});  // a point-sized box
  Raster r;
  RenderStatus s = RenderRaster(b.Finish(), 100, 100, &r);
  EXPECT_TRUE(s.ok()) << s.diagnostic;
}

// Plays `wmf` under a lowered work limit; the status.
RenderStatus PlayWithLimit(const Bytes& wmf, std::int64_t limit) {
  MetafileHeader header;
  EXPECT_TRUE(ParseHeaders(wmf, &header).ok());
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 100, 100);
  cairo_t* cr = cairo_create(s);
  Player player(cr, header, DeviceFrame{100, 100, true, 1}, limit);
  RenderStatus status = player.Play(wmf);
  cairo_destroy(cr);
  cairo_surface_destroy(s);
  return status;
}

TEST(ReaderTest, DrawingWorkIsBounded) {
  // Three polylines of 1000 points under a limit of 2500: the third ends
  // the page.
  B polylines(0, 0, 100, 100, 100);
  std::vector<std::uint8_t> p;
  B::Put16(&p, 1000);
  for (int i = 0; i < 1000; ++i) {
    B::Put16(&p, i % 100);
    B::Put16(&p, i % 50);
  }
  for (int i = 0; i < 3; ++i) polylines.Raw(kPolyline, p);
  // Dotted lines across the page count their dots: the second of them
  // ends a page limited to 100.
  B dotted(0, 0, 100, 100, 100);
  dotted.Pen(2, 0, 0).Select(0);
  for (int i = 0; i < 3; ++i) {
    dotted.Rec(kMoveTo, {10 * i, 0}).Rec(kLineTo, {10 * i, 100});
  }
  const struct {
    Bytes wmf;
    std::int64_t limit;
    const char* why;
  } cases[] = {
      {polylines.Finish(), 2500, "record 3 (META_POLYLINE)"},
      {dotted.Finish(), 100, "record 6 (META_LINETO)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    RenderStatus status = PlayWithLimit(c.wmf, c.limit);
    EXPECT_EQ(status.code, RenderCode::kMalformed);
    EXPECT_NE(status.diagnostic.find(c.why), std::string::npos)
        << status.diagnostic;
    EXPECT_NE(status.diagnostic.find("drawing work exceeds the limit"),
              std::string::npos);
  }
}

TEST(ReaderTest, RecordsEndAtTheEndRecordWhateverTheHeaderSays) {
  // Bytes after the end record are not read; a file size in the header
  // smaller than the records does not cut them.
  B b = RedSquareFirst();
  Bytes wmf = b.Rect(50, 50, 60, 60).Finish();
  Bytes extra = B(0, 0, 1, 1, 1).Rect(0, 80, 100, 100).Finish();
  wmf.insert(wmf.end(), extra.begin() + 40, extra.end());
  wmf[22 + 6] = 20;  // the header's size in words: less than the records
  wmf[22 + 7] = wmf[22 + 8] = wmf[22 + 9] = 0;
  Raster r;
  ASSERT_TRUE(RenderRaster(wmf, 100, 100, &r).ok());
  EXPECT_EQ(At(r, 55, 55), kRed);
  EXPECT_EQ(At(r, 50, 90), kWhite);
}

}  // namespace
}  // namespace vellaro::render

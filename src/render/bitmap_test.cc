// Bitmap records: a 2 x 2 picture (red, green / blue, white) in every depth
// and row order, through every record that draws one, and the raster
// operations that mix it with the page.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "render/render_test_util.h"

namespace vellaro::render {
namespace {

using B = WmfBuilder;
using Bytes = std::vector<std::uint8_t>;

constexpr std::uint32_t kSourceCopy = 0x00CC0020;
// The picture's colours as stored in a colour table: blue, green, red, 0.
const std::uint32_t kPicture[2][2] = {{kRed, kGreen}, {kBlue, kWhite}};

void Put32(Bytes* b, std::uint32_t v) { B::Put32(b, v); }

// A device-independent bitmap of the picture at `bits` a pixel. 1-bit
// pictures have two colours: red where the picture is red or white.
Bytes Dib(int bits, bool top_down) {
  Bytes b;
  const std::uint32_t colors[4] = {kRed, kGreen, kBlue, kWhite};
  const int used = bits == 1 ? 2 : bits <= 8 ? 4 : 0;
  Put32(&b, 40);
  Put32(&b, 2);
  Put32(&b, static_cast<std::uint32_t>(top_down ? -2 : 2));
  B::Put16(&b, 1);
  B::Put16(&b, bits);
  for (std::uint32_t v : {0u, 0u, 0u, 0u, static_cast<unsigned>(used), 0u}) {
    Put32(&b, v);
  }
  for (int i = 0; i < used; ++i) {
    const std::uint32_t c = colors[i];
    b.insert(b.end(),
             {static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(c >> 8),
              static_cast<std::uint8_t>(c >> 16), 0});
  }
  for (int row = 0; row < 2; ++row) {
    const int y = top_down ? row : 1 - row;
    Bytes line;
    const int index[2] = {2 * y, 2 * y + 1};
    const std::uint32_t c[2] = {kPicture[y][0], kPicture[y][1]};
    switch (bits) {
      case 1:
        line.push_back(static_cast<std::uint8_t>((index[0] % 3 ? 0x80 : 0) |
                                                 (index[1] % 3 ? 0x40 : 0)));
        break;
      case 4:
        line.push_back(static_cast<std::uint8_t>(index[0] << 4 | index[1]));
        break;
      case 8:
        line = {static_cast<std::uint8_t>(index[0]),
                static_cast<std::uint8_t>(index[1])};
        break;
      case 16:
        for (std::uint32_t v : c) {
          B::Put16(&line,
                   static_cast<int>((v >> 19 & 31) << 10 | (v >> 11 & 31) << 5 |
                                    (v >> 3 & 31)));
        }
        break;
      default:
        for (std::uint32_t v : c) {
          line.insert(line.end(), {static_cast<std::uint8_t>(v),
                                   static_cast<std::uint8_t>(v >> 8),
                                   static_cast<std::uint8_t>(v >> 16)});
          if (bits == 32) line.push_back(0);
        }
    }
    line.resize((line.size() + 3) / 4 * 4);
    b.insert(b.end(), line.begin(), line.end());
  }
  return b;
}

// StretchDIBits of `dib` over the whole page with `rop`.
void StretchDib(B& b, const Bytes& dib, std::uint32_t rop = kSourceCopy) {
  Bytes p;
  for (int w : {B::Lo(rop), B::Hi(rop), 0, 2, 2, 0, 0, 100, 100, 0, 0}) {
    B::Put16(&p, w);
  }
  p.insert(p.end(), dib.begin(), dib.end());
  b.Raw(kStretchDib, p);
}

void ExpectPicture(const Raster& r, bool two_colors = false) {
  EXPECT_EQ(At(r, 25, 25), kRed);
  EXPECT_EQ(At(r, 75, 25), two_colors ? kGreen : kGreen);
  EXPECT_EQ(At(r, 25, 75), two_colors ? kGreen : kBlue);
  EXPECT_EQ(At(r, 75, 75), two_colors ? kRed : kWhite);
}

TEST(BitmapTest, EveryDepthAndRowOrder) {
  for (int bits : {1, 4, 8, 16, 24, 32}) {
    for (bool top_down : {false, true}) {
      SCOPED_TRACE(std::to_string(bits) + (top_down ? " top-down" : ""));
      B b(0, 0, 100, 100, 100);
      StretchDib(b, Dib(bits, top_down));
      ExpectPicture(Draw(b.Finish()), bits == 1);
    }
  }
}

TEST(BitmapTest, RunLengthCodedPictures) {
  // The picture coded as runs, bottom row first: blue, white; red, green.
  const struct {
    int bits;
    std::vector<std::uint8_t> code;
  } cases[] = {
      {8, {1, 2, 1, 3, 0, 0, 1, 0, 1, 1, 0, 0, 0, 1}},
      {4, {2, 0x23, 0, 0, 2, 0x01, 0, 0, 0, 1}},
      // Absolute mode (three pixels, cut to the row), end of row, a delta
      // over the red pixel (left as index 0: red), then green.
      {8, {0, 3, 2, 3, 3, 0, 0, 0, 0, 2, 1, 0, 1, 1, 0, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bits);
    Bytes dib = Dib(c.bits, false);
    dib.resize(40 + 4 * 4);  // header and colour table, no pixels
    dib[16] = c.bits == 8 ? 1 : 2;
    dib.insert(dib.end(), c.code.begin(), c.code.end());
    B b(0, 0, 100, 100, 100);
    StretchDib(b, dib);
    const Raster r = Draw(b.Finish());
    EXPECT_EQ(At(r, 25, 75), kBlue);
    EXPECT_EQ(At(r, 75, 75), kWhite);
    EXPECT_EQ(At(r, 25, 25), kRed);
    EXPECT_EQ(At(r, 75, 25), kGreen);
  }
}

TEST(BitmapTest, EveryRecordThatDrawsOne) {
  const Bytes dib = Dib(24, false);
  struct Case {
    const char* name;
    std::uint16_t function;
    std::vector<int> words;  // before the bitmap
  };
  const int lo = B::Lo(kSourceCopy), hi = B::Hi(kSourceCopy);
  const Case cases[] = {
      // Destination 100 x 100 at 0,0 from the source's 2 x 2.
      {"DIBStretchBlt", kDibStretchBlt, {lo, hi, 2, 2, 0, 0, 100, 100, 0, 0}},
      {"StretchDIBits", kStretchDib, {lo, hi, 0, 2, 2, 0, 0, 100, 100, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes p;
    for (int w : c.words) B::Put16(&p, w);
    p.insert(p.end(), dib.begin(), dib.end());
    B b(0, 0, 100, 100, 100);
    b.Raw(c.function, p);
    ExpectPicture(Draw(b.Finish()));
  }
  // Unscaled: a 2 x 2 picture in logical units 50 pixels each.
  const struct {
    const char* name;
    std::uint16_t function;
    std::vector<int> words;
  } unscaled[] = {
      {"DIBBitBlt", kDibBitBlt, {lo, hi, 0, 0, 2, 2, 0, 0}},
      {"SetDIBitsToDevice", kSetDibToDev, {0, 2, 0, 0, 0, 2, 2, 0, 0}},
  };
  for (const auto& c : unscaled) {
    SCOPED_TRACE(c.name);
    Bytes p;
    for (int w : c.words) B::Put16(&p, w);
    p.insert(p.end(), dib.begin(), dib.end());
    B b(0, 0, 2, 2, 2);
    b.Raw(c.function, p);
    ExpectPicture(Draw(b.Finish()));
  }
}

TEST(BitmapTest, OldBitmapsInBitBltAndStretchBlt) {
  // A 1-bit 2 x 2 bitmap: 0 draws the text colour, 1 the background.
  const Bytes bitmap = {1,    0, 2, 0, 2,    0,
                        2,    0, 1, 1, 0x40, 0,  // row 0: text, background
                        0x80, 0};                // row 1: background, text
  Bytes p;
  for (int w :
       {B::Lo(kSourceCopy), B::Hi(kSourceCopy), 2, 2, 0, 0, 100, 100, 0, 0}) {
    B::Put16(&p, w);
  }
  p.insert(p.end(), bitmap.begin(), bitmap.end());
  B b(0, 0, 100, 100, 100);
  b.Colorref(kSetTextColor, Ref(kRed)).Colorref(kSetBkColor, Ref(kBlue));
  b.Raw(kStretchBlt, p);
  const Raster r = Draw(b.Finish());
  EXPECT_EQ(At(r, 25, 25), kRed);
  EXPECT_EQ(At(r, 75, 25), kBlue);
  EXPECT_EQ(At(r, 25, 75), kBlue);
  EXPECT_EQ(At(r, 75, 75), kRed);
}

TEST(BitmapTest, RasterOperations) {
  // The left half of the page is black before the picture is drawn with
  // `rop`, or before the brush (red) is drawn with PatBlt / BitBlt without
  // a bitmap.
  struct Case {
    const char* name;
    std::uint32_t rop;
    bool pattern;  // PatBlt with the brush instead of the picture
    std::uint32_t left_top, right_top;  // at (25, 25) and (75, 25)
    bool bitblt = false;  // BitBlt without a bitmap instead of PatBlt
  };
  const Case cases[] = {
      {"source copy", kSourceCopy, false, kRed, kGreen},
      {"inverted source", 0x00330008, false, kCyan, 0xFF00FF},
      {"source or", 0x00EE0086, false, kRed, kWhite},
      {"source and", 0x008800C6, false, kBlack, kGreen},
      {"source xor", 0x00660046, false, kRed, 0xFF00FF},
      {"pattern copy", 0x00F00021, true, kRed, kRed},
      {"pattern xor", 0x005A0049, true, kRed, kCyan},
      {"invert destination", 0x00550009, true, kWhite, kBlack},
      {"blackness", 0x00000042, true, kBlack, kBlack},
      {"whiteness", 0x00FF0062, true, kWhite, kWhite},
      {"BitBlt without a bitmap: brush copy", 0x00F00021, true, kRed, kRed,
       true},
      {"BitBlt without a bitmap: invert", 0x00550009, true, kWhite, kBlack,
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    B b(0, 0, 100, 100, 100);
    b.Pen(5, 0, 0).Select(0).Brush(0, 0).Select(1).Rect(0, 0, 51, 101);
    b.Brush(0, Ref(kRed)).Select(2);
    if (c.bitblt) {
      // BitBlt without a bitmap: source y, x, a reserved word, then the
      // destination.
      b.Rec(kBitBlt, {B::Lo(c.rop), B::Hi(c.rop), 0, 0, 0, 100, 100, 0, 0});
    } else if (c.pattern) {
      b.Rec(kPatBlt, {B::Lo(c.rop), B::Hi(c.rop), 100, 100, 0, 0});
    } else {
      StretchDib(b, Dib(24, false), c.rop);
    }
    const Raster r = Draw(b.Finish());
    EXPECT_EQ(At(r, 25, 25), c.left_top);
    EXPECT_EQ(At(r, 75, 25), c.right_top);
  }
}

TEST(BitmapTest, PatternBrushRepeatsTheBitmap) {
  const Bytes dib = Dib(24, true);
  Bytes p = {0, 0, 0, 0};  // style, colour usage
  p.insert(p.end(), dib.begin(), dib.end());
  B b(0, 0, 100, 100, 100);
  b.Pen(5, 0, 0).Select(0).Raw(kDibCreatePatternBrush, p).Select(1);
  b.Rect(0, 0, 101, 101);
  const Raster r = Draw(b.Finish());
  EXPECT_EQ(At(r, 0, 0), kRed);
  EXPECT_EQ(At(r, 1, 0), kGreen);
  EXPECT_EQ(At(r, 0, 1), kBlue);
  EXPECT_EQ(At(r, 1, 1), kWhite);
  EXPECT_EQ(At(r, 50, 50), kRed);
  EXPECT_EQ(At(r, 51, 50), kGreen);
}

}  // namespace
}  // namespace vellaro::render

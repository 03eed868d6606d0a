// Text records: where the ink of a text lands for each alignment, font
// size, advance and option, and how text bytes are decoded.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "render/code_pages.h"
#include "render/fonts.h"
#include "render/render_test_util.h"

namespace vellaro::render {
namespace {

using B = WmfBuilder;

// A 400 x 100 pixel page, one logical unit a pixel, transparent text in a
// 40-pixel em of the report face (slot 0) unless `setup` says otherwise.
Raster DrawText(const std::function<void(B&)>& setup, int height = -40,
                std::string_view face = "Arial", int weight = 400) {
  B b(0, 0, 400, 100, 100);
  b.Rec(kSetBkMode, {1}).Font(height, face, weight).Select(0);
  setup(b);
  return Draw(b.Finish(), 400, 100);
}

// Liberation Sans, the face that draws Arial: capitals are 0.729 em tall,
// the cell's ascent is 0.905 em.
constexpr double kCapHeight = 0.729, kAscent = 0.905;

TEST(TextTest, AlignmentPutsTheInkWhereTheReferencePointSays) {
  struct Case {
    const char* name;
    int align;
    int x, y;
    // Expected ink box edges; -1 where the case does not say.
    int left, right, top, bottom;
  };
  const int cap = static_cast<int>(kCapHeight * 40 + 0.5);
  const int ascent = static_cast<int>(kAscent * 40 + 0.5);
  const Case cases[] = {
      {"top left", 0, 20, 10, 20, -1, 10 + ascent - cap, 10 + ascent},
      {"baseline", 24, 20, 80, 20, -1, 80 - cap, 80},
      {"right", 2, 300, 10, -1, 300, -1, -1},
      {"bottom", 8, 20, 90, 20, -1, -1, 90 - static_cast<int>(0.212 * 40)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Raster r = DrawText(
        [&](B& b) { b.Rec(kSetTextAlign, {c.align}).Text(c.x, c.y, "HH"); });
    const InkBox ink = FindInk(r);
    ASSERT_FALSE(ink.empty());
    // Side bearings of H are about 0.08 em: 3 pixels.
    if (c.left >= 0) {
      EXPECT_NEAR(ink.left, c.left + 3, 2);
    }
    if (c.right >= 0) {
      EXPECT_NEAR(ink.right, c.right - 3, 2);
    }
    if (c.top >= 0) {
      EXPECT_NEAR(ink.top, c.top, 2);
    }
    if (c.bottom >= 0) {
      EXPECT_NEAR(ink.bottom, c.bottom - 1, 2);
    }
  }
}

TEST(TextTest, CentredTextIsCentred) {
  const Raster r =
      DrawText([](B& b) { b.Rec(kSetTextAlign, {6}).Text(200, 10, "HOH"); });
  const InkBox ink = FindInk(r);
  EXPECT_NEAR((ink.left + ink.right) / 2.0, 200, 2);
}

TEST(TextTest, HeightIsTheEmWhenNegativeAndTheCellWhenPositive) {
  for (int height : {-40, 40}) {
    SCOPED_TRACE(height);
    const Raster r = DrawText([](B& b) { b.Text(20, 10, "H"); }, height);
    const InkBox ink = FindInk(r);
    const double em = height < 0 ? 40 : 40 / (0.905 + 0.212);
    // Hinting may snap the capitals a pixel or two shorter.
    EXPECT_NEAR(ink.bottom - ink.top + 1, kCapHeight * em - 1, 1.5);
  }
}

TEST(TextTest, AdvancesFromTheRecordPlaceEachGlyph) {
  const Raster r = DrawText([](B& b) {
    b.ExtText(10, 10, "III", 0, {}, {100, 100, 100});
  });
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const InkBox ink = FindInk(r, 10 + 100 * i, 0, 10 + 100 * i + 100, 100);
    ASSERT_FALSE(ink.empty());
    EXPECT_LE(ink.right, 10 + 100 * i + 15);
  }
}

TEST(TextTest, BlankGlyphsAreLeftOutWithoutMovingTheOthers) {
  // On a raster every space is left out, the letters where the spaces'
  // advances put them.
  const Raster spaced = DrawText([](B& b) {
    b.ExtText(10, 10, "  H H ", 0, {}, {20, 20, 30, 20, 50, 20});
  });
  const Raster apart = DrawText([](B& b) {
    b.ExtText(50, 10, "H", 0, {}, {30}).ExtText(100, 10, "H", 0, {}, {50});
  });
  EXPECT_FALSE(FindInk(spaced).empty());
  EXPECT_TRUE(spaced.rgb == apart.rgb);
  // A vector picture keeps the space between the letters (its readers
  // take it as a word break) and leaves out those before and after them.
  B b(0, 0, 400, 100, 100);
  b.Rec(kSetBkMode, {1}).Font(-40, "Arial").Select(0).Text(10, 10, "  H H ");
  std::string svg;
  ASSERT_TRUE(RenderSvg(b.Finish(), [&](std::string_view bytes) {
                svg.append(bytes);
                return true;
              }).ok());
  std::size_t glyphs = 0;
  for (std::size_t at = svg.find("<use"); at != std::string::npos;
       at = svg.find("<use", at + 1)) {
    ++glyphs;
  }
  EXPECT_EQ(glyphs, 3u) << svg;
}

TEST(TextTest, CharacterExtraAndJustificationWidenTheText) {
  const int plain =
      FindInk(DrawText([](B& b) { b.Text(10, 10, "I I"); })).right;
  const int extra = FindInk(DrawText([](B& b) {
                      b.Rec(kSetTextCharExtra, {20}).Text(10, 10, "I I");
                    })).right;
  const int justified = FindInk(DrawText([](B& b) {
                          b.Rec(kSetTextJustification, {1, 50});
                          b.Text(10, 10, "I I");
                        })).right;
  EXPECT_NEAR(extra - plain, 40, 2);  // two characters before the last
  EXPECT_NEAR(justified - plain, 50, 2);
}

TEST(TextTest, UpdateCurrentPositionContinuesWhereTheLastTextEnded) {
  const Raster once = DrawText([](B& b) { b.Text(10, 10, "HH"); });
  const Raster twice = DrawText([](B& b) {
    b.Rec(kMoveTo, {10, 10}).Rec(kSetTextAlign, {1});
    b.Text(0, 0, "HH").Text(0, 0, "HH");
  });
  const InkBox a = FindInk(once), b = FindInk(twice);
  EXPECT_EQ(a.left, b.left);
  EXPECT_NEAR(b.right - b.left + 1, 2 * (a.right - a.left + 1) + 6, 3);
}

TEST(TextTest, OpaqueClippedAndColouredText) {
  const Raster opaque = DrawText([](B& b) {
    b.Colorref(kSetBkColor, Ref(kRed));
    b.ExtText(10, 10, "H", 2, {0, 0, 60, 60});
  });
  EXPECT_EQ(At(opaque, 55, 55), kRed);
  EXPECT_EQ(At(opaque, 65, 65), kWhite);

  const Raster clipped = DrawText([](B& b) {
    b.ExtText(10, 10, "HHHH", 4, {0, 0, 40, 100});
  });
  EXPECT_LT(FindInk(clipped).right, 40);

  const Raster background = DrawText([](B& b) {
    b.Rec(kSetBkMode, {2}).Colorref(kSetBkColor, Ref(kGreen));
    b.Text(10, 10, "H");
  });
  EXPECT_EQ(At(background, 11, 12), kGreen);

  const Raster red = DrawText(
      [](B& b) { b.Colorref(kSetTextColor, Ref(kRed)).Text(10, 10, "H"); });
  const InkBox ink = FindInk(red);
  ASSERT_FALSE(ink.empty());
  EXPECT_EQ(At(red, ink.left + 1, (ink.top + ink.bottom) / 2) >> 16, 0xFFu);
}

TEST(TextTest, FontAttributes) {
  const InkBox normal = FindInk(DrawText([](B& b) { b.Text(10, 10, "HH"); }));
  const InkBox bold =
      FindInk(DrawText([](B& b) { b.Text(10, 10, "HH"); }, -40, "Arial", 700));
  EXPECT_GT(bold.pixels, normal.pixels * 5 / 4);

  // A font width twice the face's average character width (0.4416 em)
  // doubles the text's width.
  const InkBox wide = FindInk(DrawText([](B& b) {
    b.Font(-40, "Arial", 400, 0, 0, 35).Select(1).Text(10, 10, "HH");
  }));
  EXPECT_NEAR(wide.right - wide.left, 2 * (normal.right - normal.left), 4);

  const InkBox turned = FindInk(DrawText([](B& b) {
    b.Font(-30, "Arial", 400, 900).Select(1).Text(100, 95, "HHH");
  }));
  EXPECT_GT(turned.bottom - turned.top, 2 * (turned.right - turned.left));

  // Italic, underline and strike-out: bytes 10, 11 and 12 of the record.
  auto styled = [](int italic, int underline, int strikeout,
                   std::string_view text) {
    return FindInk(DrawText([=](B& b) {
      std::vector<std::uint8_t> p;
      for (int w : {-40, 0, 0, 0, 400}) B::Put16(&p, w);
      for (int v : {italic, underline, strikeout, 0, 0, 0, 0, 0}) {
        p.push_back(static_cast<std::uint8_t>(v));
      }
      for (char ch : std::string("Arial")) {
        p.push_back(static_cast<std::uint8_t>(ch));
      }
      p.push_back(0);
      b.Raw(kCreateFontIndirect, p).Select(1).Rec(kSetTextAlign, {24});
      b.Text(10, 60, text);
    }));
  };
  // Spaces have no ink of their own: what is drawn is the line.
  const InkBox underline = styled(0, 1, 0, "    ");
  ASSERT_FALSE(underline.empty());
  EXPECT_GT(underline.top, 60);
  EXPECT_LT(underline.bottom, 60 + 8);
  const InkBox strikeout = styled(0, 0, 1, "    ");
  ASSERT_FALSE(strikeout.empty());
  EXPECT_NEAR(strikeout.top, 60 - 0.26 * 40, 3);
  // An italic upright stroke leans right: its top is right of its foot.
  const InkBox upright = styled(0, 0, 0, "l"), italic = styled(1, 0, 0, "l");
  EXPECT_GT(italic.right - italic.left, upright.right - upright.left + 5);

  // A face that is not installed still draws.
  EXPECT_FALSE(FindInk(DrawText([](B& b) { b.Text(10, 10, "HH"); }, -40,
                                "No Such Face Anywhere"))
                   .empty());
}

// Byte 0xC0 is the Latin capital A with grave in ANSI text and the Cyrillic
// capital A in Cyrillic text: the same font at the same size draws each,
// in whichever order (the font keeps the glyphs it has laid out, by
// character set). Only the Latin one has ink above the capitals.
TEST(TextTest, TheSameByteDrawsTheCharacterOfEachCharacterSet) {
  for (const bool latin_first : {true, false}) {
    SCOPED_TRACE(latin_first);
    const Raster r = DrawText([&](B& b) {
      b.Font(-40, "Arial", 400, 0, 0).Font(-40, "Arial", 400, 0, 204);
      for (const bool latin : {latin_first, !latin_first}) {
        b.Select(latin ? 1 : 2).Text(latin ? 20 : 220, 10, "\xC0");
      }
    });
    const double capitals_top = 10 + (kAscent - kCapHeight) * 40;
    const InkBox latin = FindInk(r, 0, 0, 200, 100);
    const InkBox cyrillic = FindInk(r, 200, 0, 400, 100);
    ASSERT_FALSE(latin.empty());
    ASSERT_FALSE(cyrillic.empty());
    EXPECT_LT(latin.top, capitals_top - 3);
    EXPECT_NEAR(cyrillic.top, capitals_top, 2);
  }
}

TEST(TextTest, MetricCompatibleFacesKeepTheirWidths) {
  // The report faces map to faces of the same advance widths: in a 2048-unit
  // em, "H" is 1479 units in both sans faces, 1479 in the serif face, and
  // every character of the fixed face is 1229.
  struct Case {
    const char* face;
    double advance;  // of "H", in em
  };
  for (const Case& c :
       {Case{"Arial", 1479 / 2048.0}, Case{"Helvetica", 1479 / 2048.0},
        Case{"Times New Roman", 1479 / 2048.0},
        Case{"Courier New", 1229 / 2048.0}}) {
    SCOPED_TRACE(c.face);
    // Two texts continuing from the current position: the second starts
    // ten advances after the first.
    const Raster r = DrawText(
        [](B& b) {
          b.Rec(kMoveTo, {10, 10}).Rec(kSetTextAlign, {1});
          b.Text(0, 0, "HHHHHHHHHH").Rec(kSetTextAlign, {0});
          b.Rec(kMoveTo, {60, 10});
        },
        -20, c.face);
    const Raster one = DrawText(
        [](B& b) { b.Rec(kSetTextAlign, {0}).Text(10, 10, "HHHHHHHHHH"); }, -20,
        c.face);
    const InkBox all = FindInk(r), first = FindInk(one);
    EXPECT_EQ(all.right, first.right);
    // Ten advances of H at a 20-pixel em, less its two side bearings.
    EXPECT_NEAR(first.right - first.left + 1, 10 * 20 * c.advance, 6);
  }
}

TEST(TextTest, ReportFacesDrawAsWideAsTheLiberationFaces) {
  // The ink width of one line in a 40-pixel em, from the first glyph's
  // left edge to the last one's right edge by the Liberation faces' own
  // tables (unkerned advances and glyph boxes): the widths the report
  // faces have. A face of other widths misses by far more than the
  // tolerance: DejaVu Sans, the usual sans-serif, is 11.77 em wide here.
  struct Case {
    const char* face;
    int weight;
    double ink_em;
  };
  const Case cases[] = {
      {"Arial", 400, 10.5771},       {"Helvetica", 400, 10.5771},
      {"Arial", 700, 10.9282},       {"Times New Roman", 400, 9.5850},
      {"Courier New", 400, 12.4775},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.face) + " " + std::to_string(c.weight));
    B b(0, 0, 600, 100, 100);
    b.Rec(kSetBkMode, {1}).Font(-40, c.face, c.weight).Select(0);
    b.Text(10, 20, "Goods File 0123456789");
    const InkBox ink = FindInk(Draw(b.Finish(), 600, 100));
    ASSERT_FALSE(ink.empty());
    EXPECT_NEAR(ink.right - ink.left + 1, c.ink_em * 40, 2.5);
  }
}

TEST(TextTest, AFontTooWideForTheFontLibraryLeavesLaterPagesWhole) {
  // A 1600-pixel em stretched some 45 times: wider than the font library
  // takes. Refused, it would fail the face for the rest of the process.
  B wide(0, 0, 800, 400, 100);
  wide.Font(-1600, "Arial", 400, 0, 0, 32767).Select(0).Text(0, 0, "W");
  Raster r;
  const RenderStatus s = RenderRaster(wide.Finish(), 800, 400, &r);
  EXPECT_TRUE(s.ok()) << s.diagnostic;
  EXPECT_FALSE(FindInk(r).empty());
  const Raster later = DrawText([](B& b) { b.Text(20, 10, "H"); });
  EXPECT_FALSE(FindInk(later).empty());
}

TEST(CodePagesTest, BytesDecodeByCharacterSet) {
  struct Case {
    std::uint8_t byte;
    int charset;
    std::uint32_t code_point;
  };
  const Case cases[] = {
      {0x41, 0, 0x41},     {0x80, 0, 0x20AC},   {0xE9, 0, 0xE9},
      {0x81, 0, 0x81},     {0x80, 1, 0x20AC},   {0x8A, 238, 0x0160},
      {0xC0, 204, 0x0410}, {0xC1, 161, 0x0391}, {0xD0, 162, 0x011E},
      {0xE0, 177, 0x05D0}, {0xC7, 178, 0x0627}, {0xC0, 186, 0x0104},
      {0xA1, 222, 0x0E01}, {0xC3, 163, 0x0102}, {0xB0, 255, 0x2591},
      {0xB7, 2, 0xB7},     {0x80, 128, 0x20AC},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CodePointOf(c.byte, c.charset), c.code_point)
        << std::hex << int{c.byte} << " in " << std::dec << c.charset;
  }
  const std::uint8_t text[] = {'a', 0x80, 0xE9};
  EXPECT_EQ(DecodeText(text, 0), "a\xE2\x82\xAC\xC3\xA9");
}

// A face once resolved is known by its name in any case, its weight to the
// hundred and its slant, as the drawing will ask for it (a page's faces
// are resolved ahead of its drawing only while they are not).
TEST(TextTest, ResolvedFacesAreKnownByNameWeightAndSlant) {
  const std::string face = "Vellaro Face Not Installed";
  EXPECT_FALSE(IsFaceResolved(face, 700, true));
  EXPECT_NE(ResolveFace(face, 700, true).face, nullptr);
  EXPECT_TRUE(IsFaceResolved("VELLARO FACE NOT INSTALLED", 740, true));
  EXPECT_FALSE(IsFaceResolved(face, 700, false));
  EXPECT_FALSE(IsFaceResolved(face, 400, true));
}

// Raster pages and vector documents draw with faces of their own (so that
// neither waits for the other's glyphs), of the same fonts.
TEST(TextTest, VectorDocumentsHaveFacesOfTheirOwnOfTheSameFonts) {
  for (const int weight : {400, 700}) {
    const ResolvedFace raster = ResolveFace("Arial", weight, false);
    const ResolvedFace vector =
        ResolveFace("Arial", weight, false, FaceUse::kVector);
    EXPECT_NE(raster.face, vector.face);
    EXPECT_EQ(cairo_font_face_status(vector.face), CAIRO_STATUS_SUCCESS);
    EXPECT_DOUBLE_EQ(vector.metrics.ascent, raster.metrics.ascent);
    EXPECT_DOUBLE_EQ(vector.metrics.avg_width, raster.metrics.avg_width);
    EXPECT_EQ(ResolveFace("arial", weight, false, FaceUse::kVector).face,
              vector.face);
  }
}

}  // namespace
}  // namespace vellaro::render

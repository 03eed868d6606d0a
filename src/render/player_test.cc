// What each record draws, and where: pages built byte by byte, drawn on a
// 100 x 100 raster (one logical unit a pixel unless a case maps otherwise),
// and probed at known pixels.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "render/render_test_util.h"

namespace vellaro::render {
namespace {

using B = WmfBuilder;

// An expected colour at one pixel of the drawn raster, with x as the column and y as the row, as
// passed to At.
struct Probe {
  int x, y;
  std::uint32_t rgb;
};

// One named drawing case: `build` appends records to a fresh page, and every probe is then checked
// against the raster drawn from it.
struct DrawCase {
  const char* name;
  std::function<void(B&)> build;
  std::vector<Probe> probes;
};

// Selects a null pen (slot 0) and a solid brush of `rgb` (slot 1).
void Paint(B& b, std::uint32_t rgb) {
  b.Pen(5, 0, 0).Select(0).Brush(0, Ref(rgb)).Select(1);
}

// Each case gets its own builder, so no objects, mapping or clip carry over from one case to the
// next; SCOPED_TRACE puts the case name on every failing probe.
void CheckCases(const std::vector<DrawCase>& cases) {
  for (const DrawCase& c : cases) {
    SCOPED_TRACE(c.name);
    B b(0, 0, 100, 100, 100);
    c.build(b);
    const Raster r = Draw(b.Finish());
    for (const Probe& p : c.probes) {
      EXPECT_EQ(At(r, p.x, p.y), p.rgb)
          << std::hex << "at " << std::dec << p.x << "," << p.y;
    }
  }
}

TEST(PlayerTest, LinesAndShapes) {
  CheckCases({
      {"rectangle: outline on its first and last pixels, fill inside",
       [](B& b) {
         // The solid black pen in slot 0 outlines the rectangle, so the outline covers columns 10
         // and 49 while column 50 stays white, and the red brush in slot 1 fills the inside.
         b.Pen(0, 0, 0).Select(0).Brush(0, Ref(kRed)).Select(1);
         b.Rect(10, 10, 50, 50);
       },
       {{10, 30, kBlack},
        {49, 30, kBlack},
        {50, 30, kWhite},
        {30, 10, kBlack},
        {30, 49, kBlack},
        {30, 30, kRed},
        {9, 30, kWhite}}},
      {"rectangle without a pen ends a pixel short",
       [](B& b) {
         // With the null pen only the fill is drawn, and it stops one pixel short on the right and
         // bottom: the fill reaches 48, while 49 stays white.
         Paint(b, kBlue);
         b.Rect(10, 10, 50, 50);
       },
       {{10, 10, kBlue}, {48, 48, kBlue}, {49, 30, kWhite}, {30, 49, kWhite}}},
      {"line covers its first pixel, not its last",
       [](B& b) {
         // Record points are given y first: this line runs along row 20 from x 10 to x 90, and the
         // probes expect 10 through 89 black and 90 white.
         b.Rec(kMoveTo, {20, 10}).Rec(kLineTo, {20, 90});
       },
       {{10, 20, kBlack},
        {89, 20, kBlack},
        {90, 20, kWhite},
        {50, 19, kWhite},
        {50, 21, kWhite}}},
      {"upright line",
       [](B& b) {
         b.Rec(kMoveTo, {10, 30}).Rec(kLineTo, {80, 30});
       },
       {{30, 10, kBlack}, {30, 79, kBlack}, {31, 50, kWhite}}},
      {"polyline",
       [](B& b) {
         // A count of 3 points, then x, y pairs: (10,10), (90,10), (90,90). The open path leaves
         // the inside (50,50) white.
         b.Rec(kPolyline, {3, 10, 10, 90, 10, 90, 90});
       },
       {{50, 10, kBlack}, {90, 50, kBlack}, {50, 50, kWhite}}},
      {"polygon filled and outlined",
       [](B& b) {
         b.Pen(0, 0, 0).Select(0).Brush(0, Ref(kGreen)).Select(1);
         b.Rec(kPolygon, {3, 10, 10, 90, 10, 10, 90});
       },
       {{20, 20, kGreen}, {80, 80, kWhite}, {50, 10, kBlack}}},
      {"ellipse",
       [](B& b) {
         Paint(b, kGreen);
         // The box is symmetric from 10 to 90; the corner probe (12,12) lies outside the curve,
         // while (87,50) and (50,87) lie just inside it.
         b.Rec(kEllipse, {90, 90, 10, 10});
       },
       {{50, 50, kGreen},
        {12, 12, kWhite},
        {87, 50, kGreen},
        {50, 87, kGreen},
        {88, 88, kWhite}}},
      {"round rectangle: corners cut",
       [](B& b) {
         Paint(b, kBlue);
         b.Rec(kRoundRect, {40, 40, 90, 90, 10, 10});
       },
       {{11, 11, kWhite}, {50, 50, kBlue}, {50, 11, kBlue}, {11, 50, kBlue}}},
      {"pie: counter-clockwise from the start ray to the end ray",
       [](B& b) {
         Paint(b, kRed);
         // The first pairs are y, x of the end point (50,10), at 12 o'clock, and the start point
         // (90,50), at 3 o'clock, in the box 10..90. Going counter-clockwise from 3 to 12 fills
         // only the upper-right quadrant, the one the red probe checks.
         b.Rec(kPie, {10, 50, 50, 90, 90, 90, 10, 10});
       },
       {{70, 30, kRed}, {30, 30, kWhite}, {30, 70, kWhite}, {70, 70, kWhite}}},
      {"chord: the arc closed by its chord",
       [](B& b) {
         Paint(b, kRed);
         // The same points as the pie, but the chord from (90,50) to (50,10) closes the shape, so
         // (52,40), on the centre's side of the chord, stays white.
         b.Rec(kChord, {10, 50, 50, 90, 90, 90, 10, 10});
       },
       {{75, 30, kRed}, {52, 40, kWhite}, {30, 70, kWhite}}},
      {"arc: drawn, not filled",
       [](B& b) {
         // A 3-wide red pen and a blue brush: the blue must never appear, and only the stroke
         // along the upper-right arc is red.
         b.Pen(0, 3, Ref(kRed)).Select(0).Brush(0, Ref(kBlue)).Select(1);
         b.Rec(kArc, {10, 50, 50, 90, 90, 90, 10, 10});
       },
       {{78, 22, kRed}, {22, 78, kWhite}, {60, 40, kWhite}}},
      {"set pixel",
       [](B& b) {
         // The last two parameters are y then x, so the single red pixel is at (7,5), and its
         // neighbours (8,5) and (7,6) stay white.
         b.Rec(kSetPixel, {B::Lo(Ref(kRed)), 0, 5, 7});
       },
       {{7, 5, kRed}, {8, 5, kWhite}, {7, 6, kWhite}}},
  });
}

TEST(PlayerTest, ArcsRunCounterClockwiseOnTheDeviceWhateverTheMapping) {
  // Metafiles play in the compatible graphics mode, where the arc direction
  // holds in device space: a mapping that turns an axis round moves the
  // start and end points but does not turn the arc round with them. The
  // pie of LinesAndShapes, from 3 o'clock to 12 in logical units; the
  // probes are the four quadrants (what a system player draws).
  auto pie = [](int org_x, int org_y, int ext_x, int ext_y) {
    return [=](B& b) {
      // Window origin and extent are given y first. Device y is (logical y − org_y) × 100 / ext_y,
      // so a negative extent mirrors that axis.
      b.Rec(kSetMapMode, {8})
          .Rec(kSetWindowOrg, {org_y, org_x})
          .Rec(kSetWindowExt, {ext_y, ext_x})
          .Rec(kSetViewportExt, {100, 100});
      Paint(b, kRed);
      b.Rec(kPie, {10, 50, 50, 90, 90, 90, 10, 10});
    };
  };
  CheckCases({
      {"y up: the end point is at 6 o'clock, reached over the top",
       pie(0, 100, 100, -100),
       {{70, 30, kRed}, {30, 30, kRed}, {30, 70, kRed}, {70, 70, kWhite}}},
      {"x mirrored: from 9 o'clock to 12, the long way round",
       pie(100, 0, -100, 100),
       {{70, 30, kRed}, {30, 30, kWhite}, {30, 70, kRed}, {70, 70, kRed}}},
      {"both turned: from 9 o'clock to 6, one quadrant",
       pie(100, 100, -100, -100),
       {{70, 30, kWhite}, {30, 30, kWhite}, {30, 70, kRed}, {70, 70, kWhite}}},
  });
}

TEST(PlayerTest, FillModes) {
  // Two overlapping squares drawn the same way round: alternate leaves
  // their overlap empty, winding fills it.
  auto two_squares = [](int mode) {
    return [mode](B& b) {
      Paint(b, kRed);
      b.Rec(kSetPolyFillMode, {mode});
      // Two polygons of four points each: the squares 10..60 and 40..90, both with the same
      // winding. Their overlap 40..60 holds the probe (50,50).
      b.Rec(kPolyPolygon, {2, 4, 4, 10, 10, 60, 10, 60, 60, 10, 60, 40, 40, 90,
                           40, 90, 90, 40, 90});
    };
  };
  CheckCases({
      {"alternate",
       two_squares(1),
       {{20, 20, kRed}, {50, 50, kWhite}, {80, 80, kRed}}},
      {"winding",
       two_squares(2),
       {{20, 20, kRed}, {50, 50, kRed}, {80, 80, kRed}}},
  });
}

TEST(PlayerTest, PensAndBrushes) {
  auto line = [](int style, int width, int bk_mode) {
    return [=](B& b) {
      b.Rec(kSetBkMode, {bk_mode}).Colorref(kSetBkColor, Ref(kGreen));
      b.Pen(style, width, 0).Select(0);
      // The line runs along row 50 from x 0 to x 100, so the dash probes step along x.
      b.Rec(kMoveTo, {50, 0}).Rec(kLineTo, {50, 100});
    };
  };
  auto hatch = [](int style, int bk_mode) {
    return [=](B& b) {
      b.Rec(kSetBkMode, {bk_mode}).Colorref(kSetBkColor, Ref(kGreen));
      // A hatched brush (style 2) with colour 0, using hatch `style`; the background mode decides
      // whether the gaps between hatch lines keep the white page or take the green background
      // colour.
      b.Pen(5, 0, 0).Select(0).Brush(2, 0, style).Select(1);
      b.Rect(0, 0, 65, 65);
    };
  };
  auto framed = [](int style) {
    return [=](B& b) {
      // A pen of width 10 in `style`, with a brush of style 1 (the null brush used in the last
      // case), so only the frame of the 20..80 rectangle is drawn.
      b.Pen(style, 10, Ref(kRed)).Select(0).Brush(1, 0).Select(1);
      b.Rect(20, 20, 80, 80);
    };
  };
  CheckCases({
      {"dash: 18 on, 6 off",
       line(1, 0, 1),
       {{5, 50, kBlack}, {17, 50, kBlack}, {20, 50, kWhite}, {30, 50, kBlack}}},
      {"dash gaps take the background colour when opaque",
       line(1, 0, 2),
       {{5, 50, kBlack}, {20, 50, kGreen}}},
      {"dot", line(2, 0, 1), {{1, 50, kBlack}, {4, 50, kWhite}}},
      {"dash dot",
       line(3, 0, 1),
       {{4, 50, kBlack}, {12, 50, kWhite}, {16, 50, kBlack}}},
      {"dash dot dot",
       line(4, 0, 1),
       {{4, 50, kBlack}, {10, 50, kWhite}, {13, 50, kBlack}}},
      {"a wide styled pen is solid", line(1, 4, 1), {{20, 50, kBlack}}},
      {"null pen", line(5, 0, 1), {{20, 50, kWhite}}},
      {"wide pen: centred on the edge",
       framed(0),
       {{16, 50, kRed}, {23, 50, kRed}, {27, 50, kWhite}}},
      {"inside frame: inside the box",
       framed(6),
       {{20, 50, kRed}, {29, 50, kRed}, {31, 50, kWhite}, {18, 50, kWhite}}},
      {"horizontal hatch",
       hatch(0, 1),
       {{1, 3, kBlack}, {1, 4, kWhite}, {1, 11, kBlack}, {1, 12, kWhite}}},
      {"hatch background in opaque mode",
       hatch(0, 2),
       {{1, 3, kBlack}, {1, 4, kGreen}}},
      {"vertical hatch", hatch(1, 1), {{3, 1, kBlack}, {4, 1, kWhite}}},
      {"cross hatch",
       hatch(4, 1),
       {{3, 1, kBlack}, {1, 3, kBlack}, {1, 1, kWhite}}},
      {"diagonal hatch",
       hatch(2, 1),
       {{1, 1, kBlack}, {2, 2, kBlack}, {2, 1, kWhite}}},
      {"null brush",
       [](B& b) { b.Brush(1, 0).Select(0).Rect(10, 10, 90, 90); },
       {{10, 50, kBlack}, {50, 50, kWhite}}},
  });
}

TEST(PlayerTest, ZeroWidthPenIsOneDevicePixelAtAnyScale) {
  // Ten pixels a logical unit: a 0 pen stays one pixel, a 1 pen is ten.
  auto scaled = [](int width, int y) {
    return [=](B& b) {
      // The window extent of 10 set against the page gives ten device pixels a logical unit, and
      // logical row 5 lands on device row 50.
      b.Rec(kSetMapMode, {8}).Rec(kSetWindowExt, {10, 10});
      b.Pen(0, width, 0).Select(0);
      b.Rec(kMoveTo, {y, 0}).Rec(kLineTo, {y, 10});
    };
  };
  CheckCases({
      {"width 0",
       scaled(0, 5),
       {{50, 50, kBlack}, {50, 49, kWhite}, {50, 51, kWhite}}},
      {"width 1",
       scaled(1, 5),
       {{50, 46, kBlack}, {50, 53, kBlack}, {50, 40, kWhite}}},
  });
}

TEST(PlayerTest, MixModes) {
  // The left half is black, then a red rectangle covers the page in `mode`.
  auto mix = [](int mode) {
    return [=](B& b) {
      Paint(b, kBlack);
      // The left half: with the null pen, 0..51 fills columns 0..50. The covering rectangle runs
      // to 101 for the same reason, so the fill reaches 100.
      b.Rect(0, 0, 51, 101);
      // Slots 0 and 1 are taken by Paint, so this brush goes to slot 2.
      b.Brush(0, Ref(kRed)).Select(2);
      b.Rec(kSetRop2, {mode});
      b.Rect(0, 0, 101, 101);
    };
  };
  CheckCases({
      {"copy pen", mix(13), {{25, 50, kRed}, {75, 50, kRed}}},
      {"not", mix(6), {{25, 50, kWhite}, {75, 50, kBlack}}},
      {"xor pen", mix(7), {{25, 50, kRed}, {75, 50, kCyan}}},
      {"not xor pen", mix(10), {{25, 50, kCyan}, {75, 50, kRed}}},
      {"black", mix(1), {{25, 50, kBlack}, {75, 50, kBlack}}},
      {"white", mix(16), {{25, 50, kWhite}, {75, 50, kWhite}}},
      {"nop", mix(11), {{25, 50, kBlack}, {75, 50, kWhite}}},
      {"not copy pen", mix(4), {{25, 50, kCyan}, {75, 50, kCyan}}},
      {"mask pen", mix(9), {{25, 50, kBlack}, {75, 50, kRed}}},
      {"merge pen", mix(15), {{25, 50, kRed}, {75, 50, kWhite}}},
  });
}

TEST(PlayerTest, Mapping) {
  // Each case fills the logical rectangle it names with red.
  auto fill = [](std::function<void(B&)> setup, int l, int t, int r, int bo) {
    return [=](B& b) {
      setup(b);
      Paint(b, kRed);
      b.Rect(l, t, r, bo);
    };
  };
  CheckCases({
      {"text mode: logical units are page units",
       fill([](B&) {}, 10, 10, 30, 30),
       {{15, 15, kRed}, {35, 35, kWhite}}},
      {"anisotropic: the window fills the page",
       fill(
           [](B& b) {
             // Extents y first: 50 rows and 200 columns fill the 100-pixel page, so x scales by
             // 0.5 and y by 2, and 0..100 × 0..25 becomes device 0..50 × 0..50.
             b.Rec(kSetMapMode, {8}).Rec(kSetWindowExt, {50, 200});
           },
           0, 0, 100, 25),
       {{25, 25, kRed}, {48, 48, kRed}, {75, 25, kWhite}, {25, 75, kWhite}}},
      {"isotropic: both axes take the smaller scale",
       fill(
           [](B& b) {
             // Here y would scale by 1 and x by 0.5; isotropic uses 0.5 for both, so the 100-unit
             // square covers only 0..50.
             b.Rec(kSetMapMode, {7}).Rec(kSetWindowExt, {100, 200});
           },
           0, 0, 100, 100),
       {{25, 25, kRed}, {25, 75, kWhite}, {75, 25, kWhite}}},
      {"metric: tenths of a millimetre, y up from the viewport origin",
       fill(
           [](B& b) {
             // The viewport origin {100, 0} puts logical y 0 on device row 100, and y grows
             // upward. 127 tenths of a millimetre, 50 hundredths of an inch and 720 twips each
             // fill the same lower-left 50-pixel square.
             b.Rec(kSetMapMode, {2}).Rec(kSetViewportOrg, {100, 0});
           },
           0, 127, 127, 0),
       {{25, 75, kRed}, {25, 25, kWhite}, {75, 75, kWhite}}},
      {"English: hundredths of an inch",
       fill(
           [](B& b) {
             b.Rec(kSetMapMode, {4}).Rec(kSetViewportOrg, {100, 0});
           },
           0, 50, 50, 0),
       {{25, 75, kRed}, {25, 25, kWhite}}},
      {"twips",
       fill(
           [](B& b) {
             b.Rec(kSetMapMode, {6}).Rec(kSetViewportOrg, {100, 0});
           },
           0, 720, 720, 0),
       {{25, 75, kRed}, {75, 75, kWhite}}},
      {"window origin",
       fill(
           [](B& b) {
             // Logical (−50,−50) is device (0,0), so the rectangle 0..20 lands at 50..70.
             b.Rec(kSetWindowOrg, {-50, -50});
           },
           0, 0, 20, 20),
       {{55, 55, kRed}, {5, 5, kWhite}}},
      {"viewport origin",
       fill(
           [](B& b) {
             // y first: the viewport origin moves x by 50 and y by 0, so the fill sits at 50..70
             // across and 0..20 down.
             b.Rec(kSetViewportOrg, {0, 50});
           },
           0, 0, 20, 20),
       {{55, 5, kRed}, {5, 5, kWhite}}},
      {"offset window origin",
       fill(
           [](B& b) {
             b.Rec(kOffsetWindowOrg, {10, 10});
           },
           10, 10, 30, 30),
       {{5, 5, kRed}, {25, 25, kWhite}}},
      {"offset viewport origin",
       fill(
           [](B& b) {
             b.Rec(kOffsetViewportOrg, {50, 50});
           },
           0, 0, 10, 10),
       {{55, 55, kRed}, {5, 5, kWhite}}},
      {"scale window extent",
       fill(
           [](B& b) {
             // These scalings and the viewport one below each double the logical-to-device scale:
             // the 20-unit square reaches past 30 and stops before 45.
             b.Rec(kSetMapMode, {8}).Rec(kScaleWindowExt, {2, 1, 2, 1});
           },
           0, 0, 20, 20),
       {{30, 30, kRed}, {45, 45, kWhite}}},
      {"scale viewport extent",
       fill(
           [](B& b) {
             b.Rec(kSetMapMode, {8}).Rec(kScaleViewportExt, {1, 2, 1, 2});
           },
           0, 0, 20, 20),
       {{30, 30, kRed}, {45, 45, kWhite}}},
      {"a zero extent is ignored",
       fill(
           [](B& b) {
             // An extent of zero would divide by zero; the mapping stays one unit a pixel.
             b.Rec(kSetMapMode, {8}).Rec(kSetWindowExt, {0, 0});
           },
           10, 10, 30, 30),
       {{15, 15, kRed}, {35, 35, kWhite}}},
  });
}

TEST(PlayerTest, SaveAndRestore) {
  // Brushes red, blue, green in slots 0..2; red saved (level 1), blue saved
  // (level 2), green current; then RestoreDC(level) and a fill.
  auto restore = [](int level) {
    return [=](B& b) {
      b.Brush(0, Ref(kRed)).Brush(0, Ref(kBlue)).Brush(0, Ref(kGreen));
      // Red is current at the first SaveDC and blue at the second. Green is selected after both
      // saves, so it is current before the restore.
      b.Select(0).Rec(kSaveDc, {}).Select(1).Rec(kSaveDc, {}).Select(2);
      b.Rec(kRestoreDc, {level});
      b.Rect(10, 10, 50, 50);
    };
  };
  CheckCases({
      {"-1: the latest save", restore(-1), {{30, 30, kBlue}}},
      {"-2: the one before", restore(-2), {{30, 30, kRed}}},
      {"1: the first save", restore(1), {{30, 30, kRed}}},
      {"2: the second save", restore(2), {{30, 30, kBlue}}},
      {"3: no such save, ignored", restore(3), {{30, 30, kGreen}}},
      {"-3: no such save, ignored", restore(-3), {{30, 30, kGreen}}},
      {"the mapping and the clip come back too",
       [](B& b) {
         Paint(b, kRed);
         b.Rec(kSaveDc, {}).Rec(kSetWindowOrg, {50, 50});
         // The clip is one device pixel, and the window origin would put the rectangle at
         // −50..−30. Both are undone by the restore, so (10,10) is red.
         b.Rec(kIntersectClipRect, {1, 1, 0, 0}).Rec(kRestoreDc, {-1});
         b.Rect(0, 0, 20, 20);
       },
       {{10, 10, kRed}, {60, 60, kWhite}}},
  });
}

TEST(PlayerTest, Clipping) {
  auto clipped = [](std::function<void(B&)> clip) {
    return [=](B& b) {
      Paint(b, kRed);
      clip(b);
      b.Rect(0, 0, 101, 101);
    };
  };
  // A region object of one rectangle: header, bounds, one scan.
  auto region = [](int l, int t, int r, int bo) {
    return std::vector<int>{0, 6,  0, 0, 34, 1, 4, l, t,
                            r, bo, 2, t, bo, l, r, 2};
  };
  CheckCases({
      {"intersect",
       clipped([](B& b) {
         // The parameters are bottom, right, top, left, so the clip is 20..60.
         b.Rec(kIntersectClipRect, {60, 60, 20, 20});
       }),
       {{30, 30, kRed}, {10, 10, kWhite}, {70, 70, kWhite}}},
      {"exclude",
       clipped([](B& b) {
         b.Rec(kExcludeClipRect, {60, 60, 20, 20});
       }),
       {{30, 30, kWhite}, {10, 10, kRed}, {70, 70, kRed}, {30, 70, kRed}}},
      {"intersect then exclude",
       clipped([](B& b) {
         b.Rec(kIntersectClipRect, {80, 80, 20, 20});
         // An intersect to 20..80 and then an exclude of 40..60 leaves a ring: (30,30) inside it,
         // (50,50) in the hole, (90,90) outside.
         b.Rec(kExcludeClipRect, {60, 60, 40, 40});
       }),
       {{30, 30, kRed}, {50, 50, kWhite}, {90, 90, kWhite}}},
      {"select a rectangular region",
       clipped([&](B& b) {
         const std::vector<int> w = region(50, 50, 100, 100);
         std::vector<std::uint8_t> p;
         for (int v : w) B::Put16(&p, v);
         // Each int becomes one 16-bit word of the region record. The region lands in slot 2
         // because Paint took slots 0 and 1.
         b.Raw(kCreateRegion, p).Rec(kSelectClipRegion, {2});
       }),
       {{75, 75, kRed}, {25, 25, kWhite}, {75, 25, kWhite}}},
      {"clip does not move with the mapping",
       clipped([](B& b) {
         // The clip 0..50 is fixed in device space when set. The later origin shifts the rectangle
         // by 20 pixels, and (60,60) still falls outside the clip.
         b.Rec(kIntersectClipRect, {50, 50, 0, 0});
         b.Rec(kSetWindowOrg, {-20, -20});
       }),
       {{30, 30, kRed}, {60, 60, kWhite}}},
      {"offset clip region",
       clipped([](B& b) {
         b.Rec(kIntersectClipRect, {20, 20, 0, 0});
         // The clip 0..20 moves by 50 to 50..70.
         b.Rec(kOffsetClipRgn, {50, 50});
       }),
       {{60, 60, kRed}, {10, 10, kWhite}}},
  });
}

TEST(PlayerTest, ObjectTable) {
  CheckCases({
      {"a deleted slot is taken by the next object",
       [](B& b) {
         b.Pen(5, 0, 0).Brush(0, Ref(kRed)).Select(0);
         // Deleting slot 1 frees it, and the blue brush created next fills that slot rather than
         // slot 2.
         b.Rec(kDeleteObject, {1}).Brush(0, Ref(kBlue)).Select(1);
         b.Rect(10, 10, 50, 50);
       },
       {{30, 30, kBlue}}},
      {"selecting an empty slot changes nothing",
       [](B& b) {
         Paint(b, kRed);
         // Slot 7 is empty and slot 30000 is out of range. Neither replaces the red brush.
         b.Select(7).Select(30000).Rect(10, 10, 50, 50);
       },
       {{30, 30, kRed}}},
      {"a deleted object stays in use while selected",
       [](B& b) {
         Paint(b, kRed);
         b.Rec(kDeleteObject, {1}).Rect(10, 10, 50, 50);
       },
       {{30, 30, kRed}}},
      {"more objects than the header counts",
       [](B& b) {
         // 40 brushes fill slots 0..39 and the pen goes to slot 40; only the brush in slot 39 is
         // red.
         for (int i = 0; i < 40; ++i) b.Brush(0, Ref(i == 39 ? kRed : 0));
         b.Pen(5, 0, 0).Select(40).Select(39).Rect(10, 10, 50, 50);
       },
       {{30, 30, kRed}}},
      {"palettes are accepted",
       [](B& b) {
         b.Rec(kCreatePalette, {0x300, 1, B::Lo(0xFF), 0});
         // The palette takes slot 0, so the pen is in slot 1 and the brush in slot 2.
         b.Rec(kSelectPalette, {0}).Rec(kRealizePalette, {});
         b.Pen(5, 0, 0).Select(1);
         b.Brush(0, 0x01000000).Select(2);  // palette index 0: red
         b.Rect(10, 10, 50, 50);
       },
       {{30, 30, kRed}}},
      {"escapes, flood fills and unknown records are skipped",
       [](B& b) {
         Paint(b, kRed);
         b.Rec(kEscape, {15, 4, 1, 2}).Rec(kFloodFill, {0, 0, 5, 5});
         // 0x0999 stands for a record type the player does not know. The flood fill must leave
         // (5,5) white.
         b.Rec(0x0999, {1, 2, 3}).Rect(10, 10, 50, 50);
       },
       {{30, 30, kRed}, {5, 5, kWhite}}},
  });
}

}  // namespace
}  // namespace vellaro::render

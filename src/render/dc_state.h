// The drawing state a metafile's records change: the objects of the object
// table, the current pen, brush, font and palette, colours, modes, the
// mapping, the current position and the clip. SaveDC pushes a copy of it.

#ifndef VELLARO_RENDER_DC_STATE_H_
#define VELLARO_RENDER_DC_STATE_H_

#include <cstdint>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "render/clip_region.h"
#include "render/dib.h"
#include "render/mapping.h"

namespace vellaro::render {

enum PenStyle : int {
  kPenSolid = 0,
  kPenDash = 1,
  kPenDot = 2,
  kPenDashDot = 3,
  kPenDashDotDot = 4,
  kPenNull = 5,
  kPenInsideFrame = 6,
};

enum BrushStyle : int {
  kBrushSolid = 0,
  kBrushNull = 1,
  kBrushHatched = 2,
  kBrushPattern = 3,
  kBrushDibPattern = 5,
};

struct Pen {
  int style = kPenSolid;  // the low 4 bits of the record's style
  int width = 0;          // logical units; 0 is one device pixel
  ColorRef color = 0;
  int end_cap = 0;  // 0 round, 0x100 square, 0x200 flat
  int join = 0;     // 0 round, 0x1000 bevel, 0x2000 mitre
};

struct Brush {
  int style = kBrushSolid;
  ColorRef color = 0xFFFFFF;
  int hatch = 0;
  SurfacePtr pattern;  // for pattern brushes
};

struct Font {
  int height = 0;      // < 0: character height, > 0: cell height, 0: default
  int width = 0;       // average character width; 0: the face's own
  int escapement = 0;  // tenths of a degree, counter-clockwise
  int weight = 400;
  bool italic = false, underline = false, strikeout = false;
  int charset = 0;
  std::string face;
};

struct Palette {
  std::vector<ColorRef> colors;
};

// A region object: rectangles in logical units.
struct Region {
  struct Rect {
    int left, top, right, bottom;
  };
  std::vector<Rect> rects;
};

using GdiObject = std::variant<std::monostate, Pen, Brush, Font,
                               std::shared_ptr<const Palette>, Region>;

// Text alignment flags.
enum TextAlign : int {
  kAlignUpdateCp = 1,
  kAlignRight = 2,
  kAlignCenter = 6,
  kAlignBottom = 8,
  kAlignBaseline = 24,
};

struct DcState {
  Mapping mapping;
  Pen pen;
  Brush brush;
  Font font;
  std::shared_ptr<const Palette> palette;
  ColorRef text_color = 0;
  ColorRef bk_color = 0xFFFFFF;
  int bk_mode = 2;     // 1 transparent, 2 opaque
  int text_align = 0;  // top left, no current position
  int rop2 = 13;       // copy the pen
  int fill_mode = 1;   // 1 alternate, 2 winding
  int stretch_mode = 1;
  int char_extra = 0;
  int break_extra = 0, break_count = 0;
  double cur_x = 0, cur_y = 0;  // the current position, logical
  ClipRegion clip;
};

}  // namespace vellaro::render

#endif  // VELLARO_RENDER_DC_STATE_H_

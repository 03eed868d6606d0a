// Lines and shapes: drawn with the pen, filled with the brush.

#include <algorithm>
#include <cmath>
#include <numbers>

#include "render/player.h"

namespace vellaro::render {
namespace {

// Bezier control distance that approximates a quarter ellipse.
constexpr double kKappa = 0.5522847498;

enum ArcKind { kOpenArc, kPieSlice, kChordShape };

// Work counted for each period of a dash pattern along a path (measured:
// cairo spends about as long on one as on four points).
constexpr std::int64_t kDashWork = 4;

// Cosmetic dash patterns, in pixels, by pen style.
struct DashPattern {
  int style;
  int count;
  double lengths[6];
};
constexpr DashPattern kDashes[] = {
    {kPenDash, 2, {18, 6}},
    {kPenDot, 2, {3, 3}},
    {kPenDashDot, 4, {9, 6, 3, 6}},
    {kPenDashDotDot, 6, {9, 3, 3, 3, 3, 3}},
};

void EllipsePath(cairo_t* cr, const DeviceRect& b) {
  const double cx = (b.left + b.right) / 2, cy = (b.top + b.bottom) / 2;
  const double rx = (b.right - b.left) / 2, ry = (b.bottom - b.top) / 2;
  const double kx = rx * kKappa, ky = ry * kKappa;
  cairo_move_to(cr, cx + rx, cy);
  cairo_curve_to(cr, cx + rx, cy + ky, cx + kx, cy + ry, cx, cy + ry);
  cairo_curve_to(cr, cx - kx, cy + ry, cx - rx, cy + ky, cx - rx, cy);
  cairo_curve_to(cr, cx - rx, cy - ky, cx - kx, cy - ry, cx, cy - ry);
  cairo_curve_to(cr, cx + kx, cy - ry, cx + rx, cy - ky, cx + rx, cy);
  cairo_close_path(cr);
}

void RoundedPath(cairo_t* cr, const DeviceRect& b, double rx, double ry) {
  rx = std::min(rx, (b.right - b.left) / 2);
  ry = std::min(ry, (b.bottom - b.top) / 2);
  const double kx = rx * (1 - kKappa), ky = ry * (1 - kKappa);
  cairo_move_to(cr, b.left + rx, b.top);
  cairo_line_to(cr, b.right - rx, b.top);
  cairo_curve_to(cr, b.right - kx, b.top, b.right, b.top + ky, b.right,
                 b.top + ry);
  cairo_line_to(cr, b.right, b.bottom - ry);
  cairo_curve_to(cr, b.right, b.bottom - ky, b.right - kx, b.bottom,
                 b.right - rx, b.bottom);
  cairo_line_to(cr, b.left + rx, b.bottom);
  cairo_curve_to(cr, b.left + kx, b.bottom, b.left, b.bottom - ky, b.left,
                 b.bottom - ry);
  cairo_line_to(cr, b.left, b.top + ry);
  cairo_curve_to(cr, b.left, b.top + ky, b.left + kx, b.top, b.left + rx,
                 b.top);
  cairo_close_path(cr);
}

// The length of the current path's straight pieces (curves by their
// chords): what a dash pattern has to cover.
double PathLength(cairo_t* cr) {
  cairo_path_t* path = cairo_copy_path(cr);
  double length = 0, x = 0, y = 0, start_x = 0, start_y = 0;
  for (int i = 0; i < path->num_data; i += path->data[i].header.length) {
    const cairo_path_data_t* d = &path->data[i];
    const cairo_path_data_t* end = d + d->header.length - 1;
    switch (d->header.type) {
      case CAIRO_PATH_MOVE_TO:
        x = start_x = d[1].point.x, y = start_y = d[1].point.y;
        break;
      case CAIRO_PATH_LINE_TO:
      case CAIRO_PATH_CURVE_TO:
        length += std::hypot(end->point.x - x, end->point.y - y);
        x = end->point.x, y = end->point.y;
        break;
      case CAIRO_PATH_CLOSE_PATH:
        length += std::hypot(start_x - x, start_y - y);
        x = start_x, y = start_y;
        break;
    }
  }
  cairo_path_destroy(path);
  return length;
}

}  // namespace

bool Player::StrokeWithPen() {
  const Pen& pen = dc_.pen;
  if (pen.style == kPenNull) return false;
  const double width = PenWidth();
  cairo_set_line_width(cr_, width);
  const bool cosmetic = width <= frame_.pixel;
  cairo_set_line_cap(cr_, pen.end_cap == 0x100 ? CAIRO_LINE_CAP_SQUARE
                          : pen.end_cap == 0x200 || cosmetic
                              ? CAIRO_LINE_CAP_BUTT
                              : CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cr_, pen.join == 0x1000   ? CAIRO_LINE_JOIN_BEVEL
                           : pen.join == 0x2000 ? CAIRO_LINE_JOIN_MITER
                                                : CAIRO_LINE_JOIN_ROUND);
  // Styled pens are dashed only when one pixel wide; wider ones are solid.
  const DashPattern* dash = nullptr;
  for (const DashPattern& d : kDashes) {
    if (d.style == pen.style && cosmetic) dash = &d;
  }
  if (dash != nullptr) {
    double lengths[6], period = 0;
    for (int i = 0; i < dash->count; ++i) {
      lengths[i] = dash->lengths[i] * frame_.pixel;
      period += lengths[i];
    }
    if (!Spend(kDashWork *
               static_cast<std::int64_t>(PathLength(cr_) / period))) {
      return false;
    }
    // In opaque mode the gaps show the background colour.
    if (dc_.bk_mode == 2 && UseRop2(dc_.bk_color)) {
      cairo_stroke_preserve(cr_);
    }
    cairo_set_dash(cr_, lengths, dash->count, 0);
  }
  if (UseRop2(pen.color)) cairo_stroke_preserve(cr_);
  cairo_set_dash(cr_, nullptr, 0, 0);
  return true;
}

// An 8-pixel tile of the brush's hatch lines, on the background colour in
// opaque mode and on nothing in transparent mode.
cairo_pattern_t* Player::HatchPattern() const {
  cairo_surface_t* tile = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 8, 8);
  cairo_t* t = cairo_create(tile);
  auto set_color = [&](ColorRef color) {
    const ColorRef c = Resolve(color);
    cairo_set_source_rgb(t, (c & 0xFF) / 255.0, (c >> 8 & 0xFF) / 255.0,
                         (c >> 16 & 0xFF) / 255.0);
  };
  if (dc_.bk_mode == 2) {
    set_color(dc_.bk_color);
    cairo_paint(t);
  }
  set_color(dc_.brush.color);
  // Hatches: horizontal, vertical, down, up, cross, diagonal cross.
  const int h = std::clamp(dc_.brush.hatch, 0, 5);
  if (h == 0 || h == 4) cairo_rectangle(t, 0, 3, 8, 1);
  if (h == 1 || h == 4) cairo_rectangle(t, 3, 0, 1, 8);
  for (int i = 0; i < 8; ++i) {
    if (h == 2 || h == 5) cairo_rectangle(t, i, i, 1, 1);
    if (h == 3 || h == 5) cairo_rectangle(t, 7 - i, i, 1, 1);
  }
  cairo_fill(t);
  cairo_destroy(t);
  cairo_pattern_t* pattern = cairo_pattern_create_for_surface(tile);
  cairo_surface_destroy(tile);
  return pattern;
}

bool Player::FillWithBrush() {
  const Brush& brush = dc_.brush;
  if (brush.style == kBrushNull || !UseRop2(brush.color)) return false;
  cairo_pattern_t* pattern = nullptr;
  if (brush.style == kBrushHatched) {
    pattern = HatchPattern();
  } else if (brush.style == kBrushPattern && brush.pattern) {
    pattern = cairo_pattern_create_for_surface(brush.pattern.get());
  }
  if (pattern != nullptr) {
    cairo_pattern_set_extend(pattern, CAIRO_EXTEND_REPEAT);
    cairo_pattern_set_filter(pattern, CAIRO_FILTER_NEAREST);
    cairo_matrix_t m;
    cairo_matrix_init_scale(&m, 1 / frame_.pixel, 1 / frame_.pixel);
    cairo_pattern_set_matrix(pattern, &m);
    cairo_set_source(cr_, pattern);
    cairo_pattern_destroy(pattern);
  }
  return true;
}

bool Player::FillAndStroke(const std::function<void(bool)>& trace, bool fill) {
  ApplyClip();
  if (fill && dc_.brush.style != kBrushNull) {
    cairo_new_path(cr_);
    trace(false);
    cairo_set_fill_rule(cr_, dc_.fill_mode == 2 ? CAIRO_FILL_RULE_WINDING
                                                : CAIRO_FILL_RULE_EVEN_ODD);
    if (FillWithBrush()) cairo_fill(cr_);
  }
  if (dc_.pen.style != kPenNull) {
    cairo_new_path(cr_);
    trace(true);
    StrokeWithPen();
  }
  cairo_new_path(cr_);
  cairo_set_operator(cr_, CAIRO_OPERATOR_OVER);
  // A dash pattern may have spent the page's remaining work.
  return work_ <= work_limit_;
}

// On a raster, lines of an odd pixel width run through pixel centres.
double Player::StrokeOffset() const {
  if (!frame_.raster) return 0;
  return static_cast<std::int64_t>(PenWidth()) % 2 == 1 ? 0.5 : 0;
}

// The box a rectangle-like shape is drawn in. On a raster a filled
// interior ends one pixel short of right and bottom, and the outline covers
// the first and last pixel columns and rows; an inside-frame pen stays
// inside the box.
DeviceRect Player::ShapeBox(int left, int top, int right, int bottom,
                            bool for_stroke) const {
  DeviceRect b = DevRect(left, top, right, bottom);
  if (for_stroke && dc_.pen.style == kPenInsideFrame) {
    const double half = std::min(PenWidth() / 2, (b.right - b.left) / 2);
    const double half_y = std::min(PenWidth() / 2, (b.bottom - b.top) / 2);
    return {b.left + half, b.top + half_y, b.right - half, b.bottom - half_y};
  }
  if (!frame_.raster) return b;
  const double o = for_stroke ? StrokeOffset() : 0;
  return {b.left + o, b.top + o, std::max(b.left, b.right - 1) + o,
          std::max(b.top, b.bottom - 1) + o};
}

bool Player::LineTo(const Params& p) {
  const double x = p.I16(1), y = p.I16(0);
  const double fx = dc_.cur_x, fy = dc_.cur_y;
  dc_.cur_x = x, dc_.cur_y = y;
  return FillAndStroke(
      [&](bool) {
        // A level or upright line moves to pixel centres only across its
        // run, so that it covers its first pixel and stops before its last.
        const double o = StrokeOffset();
        const DevicePoint a = Dev(fx, fy), b = Dev(x, y);
        const double ox = a.x == b.x || a.y != b.y ? o : 0;
        const double oy = a.y == b.y || a.x != b.x ? o : 0;
        cairo_move_to(cr_, a.x + ox, a.y + oy);
        cairo_line_to(cr_, b.x + ox, b.y + oy);
      },
      false);
}

bool Player::TracePoints(const Params& p, std::size_t first_word,
                         std::size_t count, bool close, double offset) {
  for (std::size_t i = 0; i < count; ++i) {
    const DevicePoint d =
        Dev(p.I16(first_word + 2 * i), p.I16(first_word + 2 * i + 1));
    if (i == 0) {
      cairo_move_to(cr_, d.x + offset, d.y + offset);
    } else {
      cairo_line_to(cr_, d.x + offset, d.y + offset);
    }
  }
  if (close && count > 0) cairo_close_path(cr_);
  return true;
}

bool Player::CheckPoints(const Params& p, std::size_t first_word,
                         std::int64_t count) {
  if (count > kMaxPointsPerRecord) {
    return Fail("point count " + std::to_string(count) + " exceeds the limit");
  }
  if (!p.Fits(2 * first_word, static_cast<std::size_t>(4 * count))) {
    return Fail("point count " + std::to_string(count) + " exceeds the record");
  }
  return Spend(count);
}

bool Player::Polyline(const Params& p) {
  const std::size_t count = p.U16(0);
  if (!CheckPoints(p, 1, static_cast<std::int64_t>(count))) return false;
  return FillAndStroke(
      [&](bool) { TracePoints(p, 1, count, false, StrokeOffset()); }, false);
}

bool Player::Polygon(const Params& p) {
  const std::size_t count = p.U16(0);
  if (!CheckPoints(p, 1, static_cast<std::int64_t>(count))) return false;
  return FillAndStroke(
      [&](bool for_stroke) {
        TracePoints(p, 1, count, true, for_stroke ? StrokeOffset() : 0);
      },
      true);
}

// PolyPolygon: the polygon count, the point count of each, then all points.
bool Player::PolyPolygon(const Params& p) {
  const std::size_t polygons = p.U16(0);
  if (!p.Fits(2, 2 * polygons)) {
    return Fail("polygon count " + std::to_string(polygons) +
                " exceeds the record");
  }
  std::int64_t total = 0;
  for (std::size_t i = 0; i < polygons; ++i) total += p.U16(1 + i);
  if (!CheckPoints(p, 1 + polygons, total)) return false;
  return FillAndStroke(
      [&](bool for_stroke) {
        std::size_t word = 1 + polygons;
        for (std::size_t i = 0; i < polygons; ++i) {
          const std::size_t n = p.U16(1 + i);
          TracePoints(p, word, n, true, for_stroke ? StrokeOffset() : 0);
          word += 2 * n;
        }
      },
      true);
}

// Rectangle-like records: bottom, right, top, left (after any extra).
bool Player::Rectangle(const Params& p) {
  return FillAndStroke(
      [&](bool for_stroke) {
        const DeviceRect b =
            ShapeBox(p.I16(3), p.I16(2), p.I16(1), p.I16(0), for_stroke);
        cairo_rectangle(cr_, b.left, b.top, b.right - b.left, b.bottom - b.top);
      },
      true);
}

// RoundRect: corner height, corner width, then the rectangle.
bool Player::RoundRect(const Params& p) {
  const double rx = std::fabs(p.I16(1) * dc_.mapping.ScaleX()) / 2;
  const double ry = std::fabs(p.I16(0) * dc_.mapping.ScaleY()) / 2;
  return FillAndStroke(
      [&](bool for_stroke) {
        RoundedPath(
            cr_, ShapeBox(p.I16(5), p.I16(4), p.I16(3), p.I16(2), for_stroke),
            rx, ry);
      },
      true);
}

bool Player::Ellipse(const Params& p) {
  return FillAndStroke(
      [&](bool for_stroke) {
        EllipsePath(
            cr_, ShapeBox(p.I16(3), p.I16(2), p.I16(1), p.I16(0), for_stroke));
      },
      true);
}

bool Player::Arc(const Params& p) { return ArcShape(p, kOpenArc); }
bool Player::Pie(const Params& p) { return ArcShape(p, kPieSlice); }
bool Player::Chord(const Params& p) { return ArcShape(p, kChordShape); }

// Arc, Pie, Chord: end y, end x, start y, start x, then the bounding
// rectangle. The arc runs counter-clockwise on the page from the ray
// through the start point to the ray through the end point.
bool Player::ArcShape(const Params& p, int kind) {
  return FillAndStroke(
      [&](bool for_stroke) {
        const DeviceRect b =
            ShapeBox(p.I16(7), p.I16(6), p.I16(5), p.I16(4), for_stroke);
        const double cx = (b.left + b.right) / 2, cy = (b.top + b.bottom) / 2;
        const double rx = (b.right - b.left) / 2, ry = (b.bottom - b.top) / 2;
        if (rx <= 0 || ry <= 0) return;
        const DevicePoint s = dc_.mapping.ToDevice(p.I16(3), p.I16(2));
        const DevicePoint e = dc_.mapping.ToDevice(p.I16(1), p.I16(0));
        const double a1 = std::atan2((s.y - cy) / ry, (s.x - cx) / rx);
        double a2 = std::atan2((e.y - cy) / ry, (e.x - cx) / rx);
        if (a2 >= a1) a2 -= 2 * std::numbers::pi;  // full turn when equal
        cairo_save(cr_);
        cairo_translate(cr_, cx, cy);
        cairo_scale(cr_, rx, ry);
        if (kind == kPieSlice) cairo_move_to(cr_, 0, 0);
        cairo_arc_negative(cr_, 0, 0, 1, a1, a2);
        if (kind != kOpenArc) cairo_close_path(cr_);
        cairo_restore(cr_);
      },
      kind != kOpenArc);
}

// SetPixel: colour, y, x.
bool Player::SetPixel(const Params& p) {
  ApplyClip();
  const DevicePoint d = Dev(p.I16(3), p.I16(2));
  SetColor(p.U32(0));
  cairo_rectangle(cr_, d.x, d.y, frame_.pixel, frame_.pixel);
  cairo_fill(cr_);
  return true;
}

}  // namespace vellaro::render

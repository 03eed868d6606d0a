/*
 * Holds the player's record table and its geometry and colour helpers. Play reads records in order
 * and passes each one to Dispatch. Dispatch charges one unit of work, looks the function up in
 * kEntries, checks the fixed parameter bytes and calls the handler. The first check or handler
 * that returns false ends the page as kMalformed, with the reason Fail stored in why_. Handlers
 * map their points through Dev, which applies the DcState mapping, clamps the result and, for
 * raster frames, rounds it.
 */
#include "render/player.h"

#include <algorithm>
#include <cmath>

#include "render/record_functions.h"

namespace vellaro::render {
namespace {

// Device coordinates are kept within this, far outside any page, so that
// cairo's fixed-point numbers never overflow.
constexpr double kCoordLimit = 1 << 21;

// NaN becomes 0 because std::clamp would pass NaN through unchanged. Any other value is held
// within plus or minus 2^21, so 3e6 becomes 2097152.
double ClampCoord(double v) {
  if (std::isnan(v)) return 0;
  return std::clamp(v, -kCoordLimit, kCoordLimit);
}

}  // namespace

// Every record the player acts on, with the parameter bytes its fixed
// fields need. Records not listed are skipped.
const Player::Entry Player::kEntries[] = {
    {kSetMapMode, 2, &Player::SetMapMode},
    {kSetWindowOrg, 4, &Player::SetWindowOrg},
    {kSetWindowExt, 4, &Player::SetWindowExt},
    {kSetViewportOrg, 4, &Player::SetViewportOrg},
    {kSetViewportExt, 4, &Player::SetViewportExt},
    {kOffsetWindowOrg, 4, &Player::OffsetWindowOrg},
    {kOffsetViewportOrg, 4, &Player::OffsetViewportOrg},
    {kScaleWindowExt, 8, &Player::ScaleWindowExt},
    {kScaleViewportExt, 8, &Player::ScaleViewportExt},
    {kSaveDc, 0, &Player::SaveDc},
    {kRestoreDc, 2, &Player::RestoreDc},
    {kSetTextColor, 4, &Player::SetTextColor},
    {kSetBkColor, 4, &Player::SetBkColor},
    {kSetBkMode, 2, &Player::SetBkMode},
    {kSetTextAlign, 2, &Player::SetTextAlign},
    {kSetTextCharExtra, 2, &Player::SetTextCharExtra},
    {kSetTextJustification, 4, &Player::SetTextJustification},
    {kSetRop2, 2, &Player::SetRop2},
    {kSetPolyFillMode, 2, &Player::SetPolyFillMode},
    {kSetStretchBltMode, 2, &Player::SetStretchBltMode},
    {kMoveTo, 4, &Player::MoveTo},
    {kIntersectClipRect, 8, &Player::IntersectClipRect},
    {kExcludeClipRect, 8, &Player::ExcludeClipRect},
    {kOffsetClipRgn, 4, &Player::OffsetClipRgn},
    {kSelectClipRegion, 2, &Player::SelectClipRegion},
    {kCreatePenIndirect, 10, &Player::CreatePen},
    {kCreateBrushIndirect, 8, &Player::CreateBrush},
    {kCreatePatternBrush, 0, &Player::CreatePatternBrush},
    {kDibCreatePatternBrush, 4, &Player::DibCreatePatternBrush},
    {kCreateFontIndirect, kFontRecordBytes, &Player::CreateFont},
    {kCreatePalette, 4, &Player::CreatePalette},
    {kCreateRegion, 0, &Player::CreateRegion},
    {kSelectObject, 2, &Player::SelectObject},
    {kSelectPalette, 2, &Player::SelectPalette},
    {kDeleteObject, 2, &Player::DeleteObject},
    {kLineTo, 4, &Player::LineTo},
    {kPolyline, 2, &Player::Polyline},
    {kPolygon, 2, &Player::Polygon},
    {kPolyPolygon, 2, &Player::PolyPolygon},
    {kRectangle, 8, &Player::Rectangle},
    {kRoundRect, 12, &Player::RoundRect},
    {kEllipse, 8, &Player::Ellipse},
    {kArc, 16, &Player::Arc},
    {kPie, 16, &Player::Pie},
    {kChord, 16, &Player::Chord},
    {kSetPixel, 8, &Player::SetPixel},
    {kTextOut, 2, &Player::TextOut},
    {kExtTextOut, 8, &Player::ExtTextOut},
    {kPatBlt, 12, &Player::PatBlt},
    {kBitBlt, 16, &Player::BitBlt},
    {kStretchBlt, 20, &Player::StretchBlt},
    {kDibBitBlt, 16, &Player::DibBitBlt},
    {kDibStretchBlt, 20, &Player::DibStretchBlt},
    {kStretchDib, 22, &Player::StretchDib},
    {kSetDibToDev, 18, &Player::SetDibToDev},
};

// The mapping starts from the page frame and the device size. The object table gets one default
// slot for each object the header declares. The context's matrix is reset to the identity because
// Dev does all the mapping itself.
Player::Player(cairo_t* cr, const MetafileHeader& header,
               const DeviceFrame& frame, std::int64_t work_limit)
    : cr_(cr), header_(header), frame_(frame), work_limit_(work_limit) {
  dc_.mapping = Mapping(header.geometry, frame.width, frame.height);
  objects_.resize(static_cast<std::size_t>(header.objects));
  cairo_identity_matrix(cr_);
}

// A handler failure stops the page at once with that record's diagnostic. Otherwise, once Next
// stops, the reader's own status is returned, so whatever ended the reading decides the result.
RenderStatus Player::Play(std::span<const std::uint8_t> wmf) {
  RecordReader reader(wmf, header_);
  Record record;
  while (reader.Next(&record)) {
    if (!Dispatch(record)) {
      return RenderStatus::Error(RenderCode::kMalformed,
                                 RecordDiagnostic(record, why_));
    }
  }
  return reader.status();
}

bool Player::Dispatch(const Record& record) {
  // Every record costs one unit, whether it is acted on or skipped, so a page made only of skipped
  // records still reaches the limit.
  if (!Spend(1)) return false;
  const Entry* entry = nullptr;
  // A linear search, in which the first entry with a matching function wins.
  for (const Entry& e : kEntries) {
    if (e.function == record.function) {
      entry = &e;
      break;
    }
  }
  if (entry == nullptr) return true;  // unknown or accepted: skipped
  // Only the fixed fields are checked here. A Polyline record passes with its 2-byte count alone,
  // and the points that follow are not checked at this step.
  if (record.params.size() < entry->min_bytes) {
    return Fail("the record holds " + std::to_string(record.params.size()) +
                " parameter bytes, " + std::to_string(entry->min_bytes) +
                " are needed");
  }
  return (this->*entry->handler)(record.params);
}

// Keeps the reason for Play's diagnostic and returns false, so a handler can end with `return
// Fail(...)`.
bool Player::Fail(std::string why) {
  why_ = std::move(why);
  return false;
}

// Negative work counts as 0, so it cannot pay back earlier work. Only exceeding the limit fails,
// so reaching it exactly still passes.
bool Player::Spend(std::int64_t work) {
  work_ += std::max<std::int64_t>(work, 0);
  if (work_ <= work_limit_) return true;
  return Fail("the page's drawing work exceeds the limit");
}

// Clamping comes before rounding, so a rounded value stays within kCoordLimit. Raster frames round
// to whole device units so that edges fall on pixels.
DevicePoint Player::Dev(double x, double y) const {
  DevicePoint p = dc_.mapping.ToDevice(x, y);
  p.x = ClampCoord(p.x);
  p.y = ClampCoord(p.y);
  if (frame_.raster) {
    p.x = std::round(p.x);
    p.y = std::round(p.y);
  }
  return p;
}

// The two corners are mapped separately and then ordered. A negative scale, or a rectangle given
// right to left, therefore still gives left <= right and top <= bottom.
DeviceRect Player::DevRect(int left, int top, int right, int bottom) const {
  const DevicePoint a = Dev(left, top);
  const DevicePoint b = Dev(right, bottom);
  return {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x),
          std::max(a.y, b.y)};
}

// The width scales by the horizontal factor only, so the pen is as wide in every direction. A 0
// pen, or one thinner than a pixel after rounding, becomes frame_.pixel wide, and the result is
// capped at kCoordLimit.
double Player::PenWidth() const {
  double w = std::fabs(dc_.pen.width * dc_.mapping.ScaleX());
  if (frame_.raster) w = std::round(w);
  return std::min(std::max(w, frame_.pixel), kCoordLimit);
}

ColorRef Player::Resolve(ColorRef color) const {
  // 0x01 in the high byte: an index into the selected palette.
  if ((color >> 24) == 1) {
    // The index is the low 16 bits. An index past the palette's end, or no palette selected, gives
    // black (0).
    const std::size_t index = color & 0xFFFF;
    if (dc_.palette && index < dc_.palette->colors.size()) {
      return dc_.palette->colors[index];
    }
    return 0;
  }
  // Any other high byte is dropped and the colour is taken as plain RGB.
  return color & 0xFFFFFF;
}

// Red is in the low byte, then green, then blue, so 0x0000FF is pure red.
void Player::SetColor(ColorRef color) {
  const ColorRef c = Resolve(color);
  cairo_set_source_rgb(cr_, (c & 0xFF) / 255.0, (c >> 8 & 0xFF) / 255.0,
                       (c >> 16 & 0xFF) / 255.0);
}

bool Player::UseRop2(ColorRef color) {
  // How each mix mode draws: with the colour, its inverse, black or white,
  // over the page or mixed with it. Mixes are exact where page and colour
  // channels are 0 or 255, the cases that matter on a page.
  enum Source { kColor, kInverse, kBlack, kWhite, kNone };
  struct Mix {
    Source source;
    cairo_operator_t op;
  };
  static constexpr Mix kMixes[17] = {
      {kColor, CAIRO_OPERATOR_OVER},          // 0: not a mode
      {kBlack, CAIRO_OPERATOR_OVER},          // 1 black
      {kInverse, CAIRO_OPERATOR_DARKEN},      // 2 not merge pen (near)
      {kInverse, CAIRO_OPERATOR_DARKEN},      // 3 mask not pen
      {kInverse, CAIRO_OPERATOR_OVER},        // 4 not copy pen
      {kColor, CAIRO_OPERATOR_DARKEN},        // 5 mask pen not (near)
      {kWhite, CAIRO_OPERATOR_DIFFERENCE},    // 6 not
      {kColor, CAIRO_OPERATOR_DIFFERENCE},    // 7 xor pen
      {kInverse, CAIRO_OPERATOR_LIGHTEN},     // 8 not mask pen (near)
      {kColor, CAIRO_OPERATOR_DARKEN},        // 9 mask pen
      {kInverse, CAIRO_OPERATOR_DIFFERENCE},  // 10 not xor pen
      {kNone, CAIRO_OPERATOR_OVER},           // 11 nop
      {kInverse, CAIRO_OPERATOR_LIGHTEN},     // 12 merge not pen
      {kColor, CAIRO_OPERATOR_OVER},          // 13 copy pen
      {kColor, CAIRO_OPERATOR_LIGHTEN},       // 14 merge pen not (near)
      {kColor, CAIRO_OPERATOR_LIGHTEN},       // 15 merge pen
      {kWhite, CAIRO_OPERATOR_OVER},          // 16 white
  };
  // Modes outside 1..16 draw as copy pen (13), so rop2 0 or 20 paints the colour with OVER.
  const Mix mix = kMixes[dc_.rop2 >= 1 && dc_.rop2 <= 16 ? dc_.rop2 : 13];
  // The colour is resolved once here, so kInverse inverts the real RGB rather than a palette
  // reference. SetColor resolves it again, which leaves plain RGB unchanged.
  const ColorRef c = Resolve(color);
  switch (mix.source) {
    case kNone:
      // For nop the caller gets false and draws nothing, and the context's operator is left as it
      // was.
      return false;
    case kColor:
      SetColor(c);
      break;
    case kInverse:
      SetColor(~c & 0xFFFFFF);
      break;
    case kBlack:
      SetColor(0);
      break;
    case kWhite:
      SetColor(0xFFFFFF);
      break;
  }
  // The operator stays set on the context for all later drawing until something sets it again.
  cairo_set_operator(cr_, mix.op);
  return true;
}

// The clip is reapplied only when clip_dirty_ marks a change. It starts true, so the first drawing
// applies the clip.
void Player::ApplyClip() {
  if (!clip_dirty_) return;
  dc_.clip.Apply(cr_);
  clip_dirty_ = false;
}

}  // namespace vellaro::render

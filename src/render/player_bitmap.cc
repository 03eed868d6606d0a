// Bitmaps and raster operations: PatBlt, BitBlt, StretchBlt and their
// device-independent forms, StretchDIBits and SetDIBitsToDevice.

#include <algorithm>
#include <cmath>
#include <iterator>

#include "render/player.h"
#include "render/record_functions.h"

namespace vellaro::render {
namespace {

constexpr int kPaletteIndices = 1;
constexpr int kStretchHalftone = 4;

// One step of a raster operation: what is painted over the destination
// and how it mixes. The mixes are exact for channels of 0 and 255.
enum class Paint { kNone, kSource, kBrush, kBlack, kWhite };
struct Step {
  Paint paint = Paint::kNone;
  cairo_operator_t op = CAIRO_OPERATOR_OVER;
};
struct RasterOp {
  std::uint8_t code;  // the operation's index: bits 16..23 of the record's
  Step first, second;
};

constexpr RasterOp kRasterOps[] = {
    {0xCC, {Paint::kSource, CAIRO_OPERATOR_OVER}, {}},  // source copy
    {0x33,
     {Paint::kSource, CAIRO_OPERATOR_OVER},
     {Paint::kWhite, CAIRO_OPERATOR_DIFFERENCE}},             // inverted source
    {0xEE, {Paint::kSource, CAIRO_OPERATOR_LIGHTEN}, {}},     // source or
    {0x88, {Paint::kSource, CAIRO_OPERATOR_DARKEN}, {}},      // source and
    {0x66, {Paint::kSource, CAIRO_OPERATOR_DIFFERENCE}, {}},  // source xor
    {0x44,
     {Paint::kWhite, CAIRO_OPERATOR_DIFFERENCE},
     {Paint::kSource, CAIRO_OPERATOR_DARKEN}},  // source and not dest
    {0x11,
     {Paint::kSource, CAIRO_OPERATOR_LIGHTEN},
     {Paint::kWhite, CAIRO_OPERATOR_DIFFERENCE}},       // not (source or dest)
    {0xC0, {Paint::kSource, CAIRO_OPERATOR_OVER}, {}},  // brush and source
    {0x00, {Paint::kBlack, CAIRO_OPERATOR_OVER}, {}},   // black
    {0xFF, {Paint::kWhite, CAIRO_OPERATOR_OVER}, {}},   // white
    {0xF0, {Paint::kBrush, CAIRO_OPERATOR_OVER}, {}},   // brush copy
    {0x5A, {Paint::kBrush, CAIRO_OPERATOR_DIFFERENCE}, {}},  // brush xor
    {0x55, {Paint::kWhite, CAIRO_OPERATOR_DIFFERENCE}, {}},  // invert dest
    {0xAA, {}, {}},                                          // nothing
};

RasterOp FindRasterOp(std::uint32_t rop, bool has_source) {
  const auto code = static_cast<std::uint8_t>(rop >> 16 & 0xFF);
  auto it = std::find_if(std::begin(kRasterOps), std::end(kRasterOps),
                         [&](const RasterOp& r) { return r.code == code; });
  if (it != std::end(kRasterOps)) return *it;
  // Operations not listed draw their main ingredient as a copy.
  return has_source ? kRasterOps[0] : RasterOp{0xF0, {Paint::kBrush}, {}};
}

}  // namespace

bool Player::Accept(const DibResult& bitmap) {
  if (bitmap.malformed) return Fail(bitmap.why);
  if (!bitmap.surface) return true;
  return Spend(
      std::int64_t{cairo_image_surface_get_width(bitmap.surface.get())} *
      cairo_image_surface_get_height(bitmap.surface.get()));
}

const std::vector<ColorRef>& Player::PaletteColors() const {
  static const std::vector<ColorRef> kNoPalette;
  return dc_.palette ? dc_.palette->colors : kNoPalette;
}

bool Player::Blit(cairo_surface_t* source, std::uint32_t rop, double x,
                  double y, double w, double h, double sx, double sy, double sw,
                  double sh) {
  const RasterOp op = FindRasterOp(rop, source != nullptr);
  const DevicePoint a = Dev(x, y), b = Dev(x + w, y + h);
  const double dw = b.x - a.x, dh = b.y - a.y;
  if (dw == 0 || dh == 0) return true;
  ApplyClip();
  cairo_save(cr_);
  cairo_rectangle(cr_, std::min(a.x, b.x), std::min(a.y, b.y), std::fabs(dw),
                  std::fabs(dh));
  cairo_clip(cr_);
  for (const Step& step : {op.first, op.second}) {
    switch (step.paint) {
      case Paint::kNone:
        continue;
      case Paint::kSource: {
        if (source == nullptr || sw == 0 || sh == 0) continue;
        cairo_save(cr_);
        cairo_translate(cr_, a.x, a.y);
        cairo_scale(cr_, dw / sw, dh / sh);
        cairo_set_source_surface(cr_, source, -sx, -sy);
        cairo_pattern_t* pattern = cairo_get_source(cr_);
        cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
        cairo_pattern_set_filter(pattern, dc_.stretch_mode == kStretchHalftone
                                              ? CAIRO_FILTER_GOOD
                                              : CAIRO_FILTER_NEAREST);
        cairo_set_operator(cr_, step.op);
        cairo_paint(cr_);
        cairo_restore(cr_);
        continue;
      }
      case Paint::kBrush:
        if (!FillWithBrush()) continue;
        break;
      case Paint::kBlack:
        SetColor(0);
        break;
      case Paint::kWhite:
        SetColor(0xFFFFFF);
        break;
    }
    cairo_set_operator(cr_, step.op);
    cairo_paint(cr_);
  }
  cairo_restore(cr_);
  return true;
}

// PatBlt: operation, height, width, y, x.
bool Player::PatBlt(const Params& p) {
  return Blit(nullptr, p.U32(0), p.I16(5), p.I16(4), p.I16(3), p.I16(2), 0, 0,
              0, 0);
}

// BitBlt: operation, source y and x, (a reserved word when there is no
// bitmap), height, width, destination y and x, then the bitmap.
bool Player::BitBlt(const Params& p) {
  if (p.size() == 18) {
    return Blit(nullptr, p.U32(0), p.I16(8), p.I16(7), p.I16(6), p.I16(5), 0, 0,
                0, 0);
  }
  DibResult bitmap =
      DecodeBitmap16(p.Bytes(16, p.size() - 16), dc_.text_color, dc_.bk_color);
  if (!Accept(bitmap)) return false;
  if (!bitmap.surface) return true;
  return Blit(bitmap.surface.get(), p.U32(0), p.I16(7), p.I16(6), p.I16(5),
              p.I16(4), p.I16(3), p.I16(2), p.I16(5), p.I16(4));
}

// StretchBlt: operation, source height, width, y, x, (reserved without a
// bitmap), destination height, width, y, x, then the bitmap.
bool Player::StretchBlt(const Params& p) {
  if (p.size() == 22) {
    return Blit(nullptr, p.U32(0), p.I16(10), p.I16(9), p.I16(8), p.I16(7), 0,
                0, 0, 0);
  }
  DibResult bitmap =
      DecodeBitmap16(p.Bytes(20, p.size() - 20), dc_.text_color, dc_.bk_color);
  if (!Accept(bitmap)) return false;
  if (!bitmap.surface) return true;
  return Blit(bitmap.surface.get(), p.U32(0), p.I16(9), p.I16(8), p.I16(7),
              p.I16(6), p.I16(5), p.I16(4), p.I16(3), p.I16(2));
}

// Decodes the device-independent bitmap at byte `at` and draws it.
// `src` is the source rectangle as the record gives it: x, y, width,
// height, with y counted from the bottom row of a bottom-up bitmap.
bool Player::DrawDib(const Params& p, std::size_t at, bool indices,
                     std::uint32_t rop, const double dest[4],
                     const double src[4]) {
  DibResult dib =
      DecodeDib(p.Bytes(at, p.size() - at), indices, PaletteColors());
  if (!Accept(dib)) return false;
  if (!dib.surface) return true;
  const int height = cairo_image_surface_get_height(dib.surface.get());
  const double sy = dib.bottom_up ? height - src[1] - src[3] : src[1];
  return Blit(dib.surface.get(), rop, dest[0], dest[1], dest[2], dest[3],
              src[0], sy, src[2], src[3]);
}

// DIBBitBlt: as BitBlt, with a device-independent bitmap.
bool Player::DibBitBlt(const Params& p) {
  if (p.size() == 18) return BitBlt(p);
  const double dest[4] = {1.0 * p.I16(7), 1.0 * p.I16(6), 1.0 * p.I16(5),
                          1.0 * p.I16(4)};
  const double src[4] = {1.0 * p.I16(3), 1.0 * p.I16(2), 1.0 * p.I16(5),
                         1.0 * p.I16(4)};
  return DrawDib(p, 16, false, p.U32(0), dest, src);
}

// DIBStretchBlt: as StretchBlt, with a device-independent bitmap.
bool Player::DibStretchBlt(const Params& p) {
  if (p.size() == 22) return StretchBlt(p);
  const double dest[4] = {1.0 * p.I16(9), 1.0 * p.I16(8), 1.0 * p.I16(7),
                          1.0 * p.I16(6)};
  const double src[4] = {1.0 * p.I16(5), 1.0 * p.I16(4), 1.0 * p.I16(3),
                         1.0 * p.I16(2)};
  return DrawDib(p, 20, false, p.U32(0), dest, src);
}

// StretchDIBits: operation, colour usage, source height, width, y, x,
// destination height, width, y, x, then the bitmap.
bool Player::StretchDib(const Params& p) {
  const double dest[4] = {1.0 * p.I16(10), 1.0 * p.I16(9), 1.0 * p.I16(8),
                          1.0 * p.I16(7)};
  const double src[4] = {1.0 * p.I16(6), 1.0 * p.I16(5), 1.0 * p.I16(4),
                         1.0 * p.I16(3)};
  return DrawDib(p, 22, p.U16(2) == kPaletteIndices, p.U32(0), dest, src);
}

// SetDIBitsToDevice: colour usage, scan count, first scan, source y and x,
// height, width, destination y and x, then the bitmap; drawn unscaled.
bool Player::SetDibToDev(const Params& p) {
  const double dest[4] = {1.0 * p.I16(8), 1.0 * p.I16(7), 1.0 * p.I16(6),
                          1.0 * p.I16(5)};
  const double src[4] = {1.0 * p.I16(4), 1.0 * p.I16(3), 1.0 * p.I16(6),
                         1.0 * p.I16(5)};
  constexpr std::uint32_t kSourceCopy = 0x00CC0020;
  return DrawDib(p, 18, p.U16(0) == kPaletteIndices, kSourceCopy, dest, src);
}

}  // namespace vellaro::render

/*
 * Maps logical coordinates to device coordinates in two stages. First the window and viewport,
 * interpreted by the map mode, turn logical units into page units. Then a fixed scale and offset,
 * set in the constructor, fit the page frame to the output width and height. Window and viewport
 * both start as the page frame. The setters ignore zero extents and modes outside the known range.
 */
#include "render/mapping.h"

#include <algorithm>
#include <cmath>

namespace vellaro::render {
namespace {

// Logical units to the inch of the fixed map modes; y grows upwards in all.
double UnitsPerInch(int mode) {
  switch (mode) {
    case kMapLoMetric:
      return 254.0;
    case kMapHiMetric:
      return 2540.0;
    case kMapLoEnglish:
      return 100.0;
    case kMapHiEnglish:
      return 1000.0;
    case kMapTwips:
      return 1440.0;
    default:
      return 0.0;
  }
}

void Scale(double* extent, int num, int den) {
  // A zero numerator or denominator leaves the extent unchanged.
  if (den == 0 || num == 0) return;
  // Truncates toward zero. For example, 1000 * 1 / 3 gives 333. If the result would be 0, as with
  // 2 * 1 / 3, the old extent is kept, so an extent never becomes zero.
  const double scaled = std::trunc(*extent * num / den);
  if (scaled != 0) *extent = scaled;
}

}  // namespace

Mapping::Mapping(const PageGeometry& page, double width, double height)
    : win_x_(page.left),
      win_y_(page.top),
      win_w_(page.right - page.left),
      win_h_(page.bottom - page.top),
      vp_x_(page.left),
      vp_y_(page.top),
      vp_w_(win_w_),
      vp_h_(win_h_),
      units_per_inch_(page.units_per_inch) {
  // For example, a page from 0 to 1000 drawn 100 pixels wide gives 0.1, and the offset moves
  // page.left to 0.
  dev_sx_ = width / win_w_;
  dev_sy_ = height / win_h_;
  dev_tx_ = -page.left * dev_sx_;
  dev_ty_ = -page.top * dev_sy_;
}

void Mapping::SetMapMode(int mode) {
  if (mode >= kMapText && mode <= kMapAnisotropic) mode_ = mode;
}

void Mapping::SetWindowExt(int x, int y) {
  if (x != 0 && y != 0) win_w_ = x, win_h_ = y;
}

void Mapping::SetViewportExt(int x, int y) {
  if (x != 0 && y != 0) vp_w_ = x, vp_h_ = y;
}

void Mapping::ScaleWindowExt(int xnum, int xden, int ynum, int yden) {
  Scale(&win_w_, xnum, xden);
  Scale(&win_h_, ynum, yden);
}

void Mapping::ScaleViewportExt(int xnum, int xden, int ynum, int yden) {
  Scale(&vp_w_, xnum, xden);
  Scale(&vp_h_, ynum, yden);
}

// In the fixed modes the scale is the page's units per inch over the mode's. With 1000 units per
// inch, kMapLoMetric gives 1000 / 254 ≈ 3.94. The y scale is negated because y grows upward in
// those modes.
void Mapping::LogicalScale(double* sx, double* sy) const {
  if (mode_ == kMapText) {
    *sx = *sy = 1.0;
  } else if (mode_ == kMapIsotropic || mode_ == kMapAnisotropic) {
    *sx = vp_w_ / win_w_;
    *sy = vp_h_ / win_h_;
    // For example, sx 2 and sy -0.5 both become 0.5 in magnitude, giving 0.5 and -0.5.
    if (mode_ == kMapIsotropic) {
      // Both axes take the smaller scale, each keeping its direction.
      const double s = std::min(std::fabs(*sx), std::fabs(*sy));
      *sx = std::copysign(s, *sx);
      *sy = std::copysign(s, *sy);
    }
  } else {
    *sx = units_per_inch_ / UnitsPerInch(mode_);
    *sy = -*sx;
  }
}

DevicePoint Mapping::ToDevice(double x, double y) const {
  double sx, sy;
  LogicalScale(&sx, &sy);
  // The window origin is subtracted and the viewport origin added, both in page units, before the
  // device scale and offset are applied.
  const double page_x = (x - win_x_) * sx + vp_x_;
  const double page_y = (y - win_y_) * sy + vp_y_;
  return {page_x * dev_sx_ + dev_tx_, page_y * dev_sy_ + dev_ty_};
}

double Mapping::ScaleX() const {
  double sx, sy;
  LogicalScale(&sx, &sy);
  return sx * dev_sx_;
}

double Mapping::ScaleY() const {
  double sx, sy;
  LogicalScale(&sx, &sy);
  return sy * dev_sy_;
}

}  // namespace vellaro::render

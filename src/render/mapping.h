// Mapping: how logical coordinates of a metafile reach the device, as the
// map mode, window and viewport of the drawing state set it.
//
// Two steps: logical units to page units (the frame of the placeable
// header), by the map mode, window and viewport; then page units to device
// units, fixed for a page. The window and viewport start as the page frame,
// so that a picture that sets only its window is scaled to fill the output,
// and one that sets nothing draws in page units.

#ifndef VELLARO_RENDER_MAPPING_H_
#define VELLARO_RENDER_MAPPING_H_

#include "render/render.h"

namespace vellaro::render {

// The map modes of the format.
enum MapMode : int {
  kMapText = 1,
  kMapLoMetric = 2,
  kMapHiMetric = 3,
  kMapLoEnglish = 4,
  kMapHiEnglish = 5,
  kMapTwips = 6,
  kMapIsotropic = 7,
  kMapAnisotropic = 8,
};

struct DevicePoint {
  double x = 0, y = 0;
};

class Mapping {
 public:
  Mapping() = default;
  // A mapping for `page`, drawn on a device `width` x `height` units.
  Mapping(const PageGeometry& page, double width, double height);

  // SetMapMode: ignored for a mode the format does not have.
  void SetMapMode(int mode);
  int map_mode() const { return mode_; }

  void SetWindowOrg(int x, int y) { win_x_ = x, win_y_ = y; }
  void SetViewportOrg(int x, int y) { vp_x_ = x, vp_y_ = y; }
  void OffsetWindowOrg(int dx, int dy) { win_x_ += dx, win_y_ += dy; }
  void OffsetViewportOrg(int dx, int dy) { vp_x_ += dx, vp_y_ += dy; }
  // SetWindowExt, SetViewportExt: an extent of 0 is ignored (it would map
  // every point to one).
  void SetWindowExt(int x, int y);
  void SetViewportExt(int x, int y);
  // ScaleWindowExt, ScaleViewportExt: extent * num / den; ignored when a
  // denominator is 0 or the result would be 0.
  void ScaleWindowExt(int xnum, int xden, int ynum, int yden);
  void ScaleViewportExt(int xnum, int xden, int ynum, int yden);

  // ToDevice: a logical point on the device.
  DevicePoint ToDevice(double x, double y) const;
  // ScaleX, ScaleY: device units per logical unit, with sign.
  double ScaleX() const;
  double ScaleY() const;

 private:
  // Logical to page units: page = (logical - window org) * scale + vp org.
  void LogicalScale(double* sx, double* sy) const;

  int mode_ = kMapText;
  double win_x_ = 0, win_y_ = 0, win_w_ = 1, win_h_ = 1;
  double vp_x_ = 0, vp_y_ = 0, vp_w_ = 1, vp_h_ = 1;
  double units_per_inch_ = 1;
  // Page to device: device = page * dev_s + dev_t.
  double dev_sx_ = 1, dev_sy_ = 1, dev_tx_ = 0, dev_ty_ = 0;
};

}  // namespace vellaro::render

#endif  // VELLARO_RENDER_MAPPING_H_

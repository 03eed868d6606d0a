// ClipRegion: the clipping region of the drawing state, a union of device
// rectangles, or no clipping at all.
//
// Rectangles are device coordinates fixed when the clip is set, as the
// format means them: a later change of the mapping does not move the clip.

#ifndef VELLARO_RENDER_CLIP_REGION_H_
#define VELLARO_RENDER_CLIP_REGION_H_

#include <cairo.h>

#include <vector>

namespace vellaro::render {

struct DeviceRect {
  double left = 0, top = 0, right = 0, bottom = 0;
  bool empty() const { return right <= left || bottom <= top; }
};

class ClipRegion {
 public:
  // Intersect: the region and `r` in common.
  void Intersect(const DeviceRect& r);
  // Exclude: the region without `r`; from no clipping, the device `bounds`
  // without `r`.
  void Exclude(const DeviceRect& r, const DeviceRect& bounds);
  // Set: the union of `rects`, which may overlap.
  void Set(const std::vector<DeviceRect>& rects);
  void Reset() { rects_.clear(), clipped_ = false; }
  void Offset(double dx, double dy);

  bool clipped() const { return clipped_; }
  const std::vector<DeviceRect>& rects() const { return rects_; }

  // Apply: makes the region the clip of `cr` (whose matrix is identity).
  void Apply(cairo_t* cr) const;

 private:
  // Keeps the rectangle count bounded: past the limit the region becomes
  // its bounding box.
  void Bound();

  bool clipped_ = false;
  std::vector<DeviceRect> rects_;
};

}  // namespace vellaro::render

#endif  // VELLARO_RENDER_CLIP_REGION_H_

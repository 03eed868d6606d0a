/*
 * Keeps the clip as a list of device rectangles. Intersect trims each rectangle to the new one,
 * Exclude replaces each with its pieces outside the removed rectangle, and Set takes a new list.
 * Exclude and Set then call Bound, which replaces the list with its bounding box once it holds
 * more than kMaxClipRects. clipped_ tells "no clip" apart from an empty list, and Apply turns an
 * empty list into an empty path that clips everything.
 */
#include "render/clip_region.h"

#include <algorithm>

#include "render/render.h"

namespace vellaro::render {
namespace {

DeviceRect Common(const DeviceRect& a, const DeviceRect& b) {
  return {std::max(a.left, b.left), std::max(a.top, b.top),
          std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
}

// The parts of `a` outside `b`: up to four rectangles.
void Subtract(const DeviceRect& a, const DeviceRect& b,
              std::vector<DeviceRect>* out) {
  const DeviceRect c = Common(a, b);
  if (c.empty()) {
    out->push_back(a);
    return;
  }
  // Above and below span a's full width, while left and right span only the overlap's height, so
  // the pieces never overlap: a 0,0,10,10 minus b 2,3,5,20 gives 0,0,10,3, then 0,3,2,10 and
  // 5,3,10,10 (the piece below is empty).
  const DeviceRect parts[] = {
      {a.left, a.top, a.right, c.top},        // above
      {a.left, c.bottom, a.right, a.bottom},  // below
      {a.left, c.top, c.left, c.bottom},      // left
      {c.right, c.top, a.right, c.bottom},    // right
  };
  for (const DeviceRect& p : parts) {
    if (!p.empty()) out->push_back(p);
  }
}

}  // namespace

void ClipRegion::Intersect(const DeviceRect& r) {
  // With no clip yet, the region becomes `r` itself, or an empty list that clips everything when
  // `r` is empty.
  if (!clipped_) {
    clipped_ = true;
    rects_.clear();
    if (!r.empty()) rects_.push_back(r);
    return;
  }
  // Intersecting never raises the rectangle count, so Bound is not needed here.
  std::vector<DeviceRect> kept;
  for (const DeviceRect& a : rects_) {
    const DeviceRect c = Common(a, r);
    if (!c.empty()) kept.push_back(c);
  }
  rects_ = std::move(kept);
}

void ClipRegion::Exclude(const DeviceRect& r, const DeviceRect& bounds) {
  if (!clipped_) {
    clipped_ = true;
    rects_.assign(1, bounds);
  }
  std::vector<DeviceRect> kept;
  for (const DeviceRect& a : rects_) Subtract(a, r, &kept);
  rects_ = std::move(kept);
  Bound();
}

void ClipRegion::Set(const std::vector<DeviceRect>& rects) {
  clipped_ = true;
  rects_.clear();
  for (const DeviceRect& r : rects) {
    if (!r.empty()) rects_.push_back(r);
  }
  Bound();
}

void ClipRegion::Offset(double dx, double dy) {
  for (DeviceRect& r : rects_) {
    r.left += dx, r.right += dx, r.top += dy, r.bottom += dy;
  }
}

void ClipRegion::Bound() {
  if (rects_.size() <= kMaxClipRects) return;
  DeviceRect box = rects_.front();
  for (const DeviceRect& r : rects_) {
    box.left = std::min(box.left, r.left);
    box.top = std::min(box.top, r.top);
    box.right = std::max(box.right, r.right);
    box.bottom = std::max(box.bottom, r.bottom);
  }
  rects_.assign(1, box);
}

void ClipRegion::Apply(cairo_t* cr) const {
  cairo_reset_clip(cr);
  if (!clipped_) return;
  cairo_new_path(cr);
  for (const DeviceRect& r : rects_) {
    cairo_rectangle(cr, r.left, r.top, r.right - r.left, r.bottom - r.top);
  }
  // An empty region clips everything away: an empty path does that.
  cairo_clip(cr);
}

}  // namespace vellaro::render

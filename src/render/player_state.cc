// The records that change the drawing state: mapping, SaveDC/RestoreDC,
// colours, modes, the current position and the clip.

#include <algorithm>

#include "render/player.h"

namespace vellaro::render {

bool Player::SetMapMode(const Params& p) {
  dc_.mapping.SetMapMode(p.I16(0));
  return true;
}

// The position records hold y before x.
bool Player::SetWindowOrg(const Params& p) {
  dc_.mapping.SetWindowOrg(p.I16(1), p.I16(0));
  return true;
}

bool Player::SetWindowExt(const Params& p) {
  dc_.mapping.SetWindowExt(p.I16(1), p.I16(0));
  return true;
}

bool Player::SetViewportOrg(const Params& p) {
  dc_.mapping.SetViewportOrg(p.I16(1), p.I16(0));
  return true;
}

bool Player::SetViewportExt(const Params& p) {
  dc_.mapping.SetViewportExt(p.I16(1), p.I16(0));
  return true;
}

bool Player::OffsetWindowOrg(const Params& p) {
  dc_.mapping.OffsetWindowOrg(p.I16(1), p.I16(0));
  return true;
}

bool Player::OffsetViewportOrg(const Params& p) {
  dc_.mapping.OffsetViewportOrg(p.I16(1), p.I16(0));
  return true;
}

// Scale records: y denominator, y numerator, x denominator, x numerator.
bool Player::ScaleWindowExt(const Params& p) {
  dc_.mapping.ScaleWindowExt(p.I16(3), p.I16(2), p.I16(1), p.I16(0));
  return true;
}

bool Player::ScaleViewportExt(const Params& p) {
  dc_.mapping.ScaleViewportExt(p.I16(3), p.I16(2), p.I16(1), p.I16(0));
  return true;
}

bool Player::SaveDc(const Params&) {
  if (saved_.size() >= static_cast<std::size_t>(kMaxSaveDepth)) {
    return Fail("SaveDC nesting exceeds " + std::to_string(kMaxSaveDepth));
  }
  // A copy costs as much work as the clip it carries.
  if (!Spend(static_cast<std::int64_t>(dc_.clip.rects().size()))) {
    return false;
  }
  saved_.push_back(dc_);
  return true;
}

// RestoreDC: a negative level counts back from the latest save (-1 is the
// latest); a positive one names a save by its depth (1 is the first). A
// level that names no save is ignored, as the format's player does.
bool Player::RestoreDc(const Params& p) {
  const int level = p.I16(0);
  const int depth = static_cast<int>(saved_.size());
  const int target = level < 0 ? depth + level + 1 : level;
  if (level == 0 || target < 1 || target > depth) return true;
  dc_ = std::move(saved_[static_cast<std::size_t>(target - 1)]);
  saved_.resize(static_cast<std::size_t>(target - 1));
  return ClipChanged();
}

bool Player::SetTextColor(const Params& p) {
  dc_.text_color = p.U32(0);
  return true;
}

bool Player::SetBkColor(const Params& p) {
  dc_.bk_color = p.U32(0);
  return true;
}

bool Player::SetBkMode(const Params& p) {
  const int mode = p.U16(0);
  if (mode == 1 || mode == 2) dc_.bk_mode = mode;
  return true;
}

bool Player::SetTextAlign(const Params& p) {
  dc_.text_align = p.U16(0);
  return true;
}

bool Player::SetTextCharExtra(const Params& p) {
  dc_.char_extra = p.I16(0);
  return true;
}

bool Player::SetTextJustification(const Params& p) {
  dc_.break_count = p.I16(0);
  dc_.break_extra = p.I16(1);
  return true;
}

bool Player::SetRop2(const Params& p) {
  const int mode = p.U16(0);
  if (mode >= 1 && mode <= 16) dc_.rop2 = mode;
  return true;
}

bool Player::SetPolyFillMode(const Params& p) {
  const int mode = p.U16(0);
  if (mode == 1 || mode == 2) dc_.fill_mode = mode;
  return true;
}

bool Player::SetStretchBltMode(const Params& p) {
  dc_.stretch_mode = p.U16(0);
  return true;
}

bool Player::MoveTo(const Params& p) {
  dc_.cur_x = p.I16(1);
  dc_.cur_y = p.I16(0);
  return true;
}

// A changed clip is recomputed and applied to the context before the next
// drawing, at a cost in proportion to its rectangles: each counts as this
// much work (measured: a rectangle costs about as much as 16 points).
constexpr std::int64_t kClipRectWork = 16;

bool Player::ClipChanged() {
  clip_dirty_ = true;
  return Spend(kClipRectWork *
               static_cast<std::int64_t>(dc_.clip.rects().size()));
}

// Clip rectangles: bottom, right, top, left.
bool Player::IntersectClipRect(const Params& p) {
  dc_.clip.Intersect(DevRect(p.I16(3), p.I16(2), p.I16(1), p.I16(0)));
  return ClipChanged();
}

bool Player::ExcludeClipRect(const Params& p) {
  const DeviceRect everything{-frame_.width, -frame_.height, 2 * frame_.width,
                              2 * frame_.height};
  dc_.clip.Exclude(DevRect(p.I16(3), p.I16(2), p.I16(1), p.I16(0)), everything);
  return ClipChanged();
}

bool Player::OffsetClipRgn(const Params& p) {
  dc_.clip.Offset(p.I16(1) * dc_.mapping.ScaleX(),
                  p.I16(0) * dc_.mapping.ScaleY());
  return ClipChanged();
}

// SelectClipRgn: the clip becomes the region in the slot; a slot without a
// region removes the clip.
bool Player::SelectClipRegion(const Params& p) {
  const std::size_t index = p.U16(0);
  const Region* region =
      index < objects_.size() ? std::get_if<Region>(&objects_[index]) : nullptr;
  if (region == nullptr) {
    dc_.clip.Reset();
  } else {
    std::vector<DeviceRect> rects;
    for (const Region::Rect& r : region->rects) {
      rects.push_back(DevRect(r.left, r.top, r.right, r.bottom));
    }
    dc_.clip.Set(rects);
  }
  return ClipChanged();
}

}  // namespace vellaro::render

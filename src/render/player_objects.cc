// The object table: records that create, select and delete pens, brushes,
// fonts, palettes and regions.

#include <algorithm>

#include "render/code_pages.h"
#include "render/player.h"

namespace vellaro::render {
namespace {

constexpr int kHatchStyles = 6;
constexpr std::size_t kFaceBytes = 32;
constexpr int kPaletteIndices = 1;  // colour usage: a palette's indices

}  // namespace

// A new object takes the lowest free slot. The header's count sizes the
// table; writers that understate it get more slots, up to kMaxObjects.
bool Player::AddObject(GdiObject object) {
  auto free = std::find_if(objects_.begin(), objects_.end(), [](auto& o) {
    return std::holds_alternative<std::monostate>(o);
  });
  if (free != objects_.end()) {
    *free = std::move(object);
    return true;
  }
  if (objects_.size() >= static_cast<std::size_t>(kMaxObjects)) {
    return Fail("the object table is full (" + std::to_string(kMaxObjects) +
                " objects)");
  }
  objects_.push_back(std::move(object));
  return true;
}

// Pen: style, width (x of a point; y unused), colour.
bool Player::CreatePen(const Params& p) {
  Pen pen;
  pen.style = p.U16(0) & 0x0F;
  pen.end_cap = p.U16(0) & 0x0F00;
  pen.join = p.U16(0) & 0xF000;
  pen.width = std::max<int>(0, p.I16(1));
  pen.color = p.U32(3);
  if (pen.style > kPenInsideFrame) pen.style = kPenSolid;
  return AddObject(pen);
}

// Brush: style, colour, hatch. Pattern styles without a bitmap are solid.
bool Player::CreateBrush(const Params& p) {
  Brush brush;
  brush.style = p.U16(0);
  brush.color = p.U32(1);
  brush.hatch = p.U16(3);
  if (brush.style == kBrushHatched && brush.hatch >= kHatchStyles) {
    brush.style = kBrushSolid;
  }
  if (brush.style != kBrushNull && brush.style != kBrushHatched) {
    brush.style = kBrushSolid;
  }
  return AddObject(brush);
}

// A pattern brush of `dib`; one that cannot be decoded paints grey.
bool Player::AddPatternBrush(const DibResult& dib) {
  if (!Accept(dib)) return false;
  Brush brush;
  brush.color = 0x808080;
  if (dib.surface) brush.style = kBrushPattern, brush.pattern = dib.surface;
  return AddObject(brush);
}

// Pattern brush from an older bitmap: its header, 18 reserved bytes, then
// the pixels.
bool Player::CreatePatternBrush(const Params& p) {
  std::span<const std::uint8_t> bytes = p.Bytes(0, p.size());
  if (bytes.size() < 32) return AddPatternBrush({});
  std::vector<std::uint8_t> bitmap(bytes.begin(), bytes.begin() + 10);
  bitmap.insert(bitmap.end(), bytes.begin() + 32, bytes.end());
  return AddPatternBrush(DecodeBitmap16(bitmap, dc_.text_color, dc_.bk_color));
}

// Pattern brush from a device-independent bitmap: style, colour usage,
// the bitmap.
bool Player::DibCreatePatternBrush(const Params& p) {
  return AddPatternBrush(DecodeDib(
      p.Bytes(4, p.size() - 4), p.U16(1) == kPaletteIndices, PaletteColors()));
}

// Font: height, width, escapement, orientation, weight, then bytes for
// italic, underline, strike-out, character set, three precisions and
// pitch, then the face name (up to 32 bytes, ending at a zero).
Font FontFromRecord(const Params& p) {
  Font font;
  font.height = p.I16(0);
  font.width = p.I16(1);
  font.escapement = p.I16(2);
  font.weight = p.I16(4);
  font.italic = p.Byte(10) != 0;
  font.underline = p.Byte(11) != 0;
  font.strikeout = p.Byte(12) != 0;
  font.charset = p.Byte(13);
  const std::size_t n = std::min(kFaceBytes, p.size() - kFontRecordBytes);
  std::span<const std::uint8_t> face = p.Bytes(kFontRecordBytes, n);
  const auto zero = std::find(face.begin(), face.end(), 0);
  font.face =
      DecodeText(face.first(static_cast<std::size_t>(zero - face.begin())), 0);
  return font;
}

bool Player::CreateFont(const Params& p) {
  return AddObject(FontFromRecord(p));
}

// Palette: a start word, the entry count, then red, green, blue and flags
// a colour.
bool Player::CreatePalette(const Params& p) {
  const std::size_t count = p.U16(1);
  if (!p.Fits(4, 4 * count)) {
    return Fail("palette of " + std::to_string(count) +
                " entries runs past the record");
  }
  auto palette = std::make_shared<Palette>();
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t at = 4 + 4 * i;
    palette->colors.push_back(p.Byte(at) | p.Byte(at + 1) << 8 |
                              static_cast<ColorRef>(p.Byte(at + 2)) << 16);
  }
  return AddObject(std::shared_ptr<const Palette>(std::move(palette)));
}

// Region: a header, its bounds (left, top, right, bottom, from word 7), then
// scans: a count of x positions, top, bottom, the left and right pairs, the
// count again. Scans that do not parse leave the bounds as the region.
bool Player::CreateRegion(const Params& p) {
  if (p.size() < 22) return Fail("region header runs past the record");
  Region region;
  const std::size_t scans = p.U16(5);
  std::size_t w = 11;
  for (std::size_t s = 0; s < scans && w + 3 <= p.words(); ++s) {
    const std::size_t count = p.U16(w);
    const int top = p.I16(w + 1), bottom = p.I16(w + 2);
    if (count % 2 != 0 || w + 4 + count > p.words()) break;
    for (std::size_t i = 0; i < count; i += 2) {
      region.rects.push_back({p.I16(w + 3 + i), top, p.I16(w + 4 + i), bottom});
    }
    if (region.rects.size() > kMaxClipRects) break;
    w += 4 + count;
  }
  if (region.rects.empty()) {
    region.rects.push_back({p.I16(7), p.I16(8), p.I16(9), p.I16(10)});
  }
  return AddObject(std::move(region));
}

bool Player::SelectObject(const Params& p) {
  const std::size_t index = p.U16(0);
  if (index >= objects_.size()) return true;  // nothing to select
  const GdiObject& object = objects_[index];
  if (const Pen* pen = std::get_if<Pen>(&object)) dc_.pen = *pen;
  if (const Brush* brush = std::get_if<Brush>(&object)) dc_.brush = *brush;
  if (const Font* font = std::get_if<Font>(&object)) dc_.font = *font;
  if (std::holds_alternative<Region>(object)) return SelectClipRegion(p);
  return true;
}

bool Player::SelectPalette(const Params& p) {
  const std::size_t index = p.U16(0);
  if (index >= objects_.size()) return true;
  if (auto* palette =
          std::get_if<std::shared_ptr<const Palette>>(&objects_[index])) {
    dc_.palette = *palette;
  }
  return true;
}

// Delete frees the slot; a selected object stays in use in the state.
bool Player::DeleteObject(const Params& p) {
  const std::size_t index = p.U16(0);
  if (index < objects_.size()) objects_[index] = std::monostate();
  return true;
}

}  // namespace vellaro::render

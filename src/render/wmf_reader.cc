/*
 * Reads a placeable Windows metafile without trusting any size in it. ParseHeaders checks the
 * 22-byte placeable header and the 9-word metafile header, and sets where the records start and
 * where the bytes end. RecordReader starts from those offsets and returns one record at a time; it
 * stops at the end record, or at a fault whose status names the record's index and offset. Each
 * record's parameters come as a Params view, which returns 0 for reads outside the record and
 * remembers that it did. StartRaster and RasterRows support the raster backends, and RecordName
 * and RecordDiagnostic format messages.
 */
#include "render/wmf_reader.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

#include "render/record_functions.h"

namespace vellaro::render {
namespace {

// Compared with the file's first 32 bits, read little-endian.
constexpr std::uint32_t kPlaceableKey = 0x9AC6CDD7;
// The metafile header starts right after these 22 bytes.
constexpr std::size_t kPlaceableSize = 22;
// Nine words, 18 bytes, so the first record is at 22 + 18 = 40.
constexpr std::size_t kHeaderWords = 9;
// A record's size (32 bits) and function (16 bits).
constexpr std::size_t kRecordPrefix = 6;

// Little-endian; span's operator[] does no bounds check, so a caller must make sure bytes at and
// at + 1 exist.
std::uint16_t Get16(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8);
}
std::uint32_t Get32(std::span<const std::uint8_t> b, std::size_t at) {
  return Get16(b, at) | static_cast<std::uint32_t>(Get16(b, at + 2)) << 16;
}

RenderStatus NotAMetafile(std::string why) {
  return RenderStatus::Error(RenderCode::kNotAMetafile, std::move(why));
}

struct NamedFunction {
  std::uint16_t function;
  const char* name;
};

// Searched linearly by RecordName, so the order of the entries does not matter.
constexpr NamedFunction kNames[] = {
    {kEof, "META_EOF"},
    {kRealizePalette, "META_REALIZEPALETTE"},
    {kSetPalEntries, "META_SETPALENTRIES"},
    {kSetBkMode, "META_SETBKMODE"},
    {kSetMapMode, "META_SETMAPMODE"},
    {kSetRop2, "META_SETROP2"},
    {kSetRelAbs, "META_SETRELABS"},
    {kSetPolyFillMode, "META_SETPOLYFILLMODE"},
    {kSetStretchBltMode, "META_SETSTRETCHBLTMODE"},
    {kSetTextCharExtra, "META_SETTEXTCHAREXTRA"},
    {kRestoreDc, "META_RESTOREDC"},
    {kResizePalette, "META_RESIZEPALETTE"},
    {kDibCreatePatternBrush, "META_DIBCREATEPATTERNBRUSH"},
    {kSetLayout, "META_SETLAYOUT"},
    {kInvertRegion, "META_INVERTREGION"},
    {kPaintRegion, "META_PAINTREGION"},
    {kSelectClipRegion, "META_SELECTCLIPREGION"},
    {kSelectObject, "META_SELECTOBJECT"},
    {kSetTextAlign, "META_SETTEXTALIGN"},
    {kDeleteObject, "META_DELETEOBJECT"},
    {kCreatePatternBrush, "META_CREATEPATTERNBRUSH"},
    {kSetBkColor, "META_SETBKCOLOR"},
    {kSetTextColor, "META_SETTEXTCOLOR"},
    {kSetTextJustification, "META_SETTEXTJUSTIFICATION"},
    {kSetWindowOrg, "META_SETWINDOWORG"},
    {kSetWindowExt, "META_SETWINDOWEXT"},
    {kSetViewportOrg, "META_SETVIEWPORTORG"},
    {kSetViewportExt, "META_SETVIEWPORTEXT"},
    {kOffsetWindowOrg, "META_OFFSETWINDOWORG"},
    {kOffsetViewportOrg, "META_OFFSETVIEWPORTORG"},
    {kLineTo, "META_LINETO"},
    {kMoveTo, "META_MOVETO"},
    {kOffsetClipRgn, "META_OFFSETCLIPRGN"},
    {kFillRegion, "META_FILLREGION"},
    {kSetMapperFlags, "META_SETMAPPERFLAGS"},
    {kSelectPalette, "META_SELECTPALETTE"},
    {kCreatePenIndirect, "META_CREATEPENINDIRECT"},
    {kCreateFontIndirect, "META_CREATEFONTINDIRECT"},
    {kCreateBrushIndirect, "META_CREATEBRUSHINDIRECT"},
    {kCreatePalette, "META_CREATEPALETTE"},
    {kSaveDc, "META_SAVEDC"},
    {kPolygon, "META_POLYGON"},
    {kPolyline, "META_POLYLINE"},
    {kScaleWindowExt, "META_SCALEWINDOWEXT"},
    {kScaleViewportExt, "META_SCALEVIEWPORTEXT"},
    {kExcludeClipRect, "META_EXCLUDECLIPRECT"},
    {kIntersectClipRect, "META_INTERSECTCLIPRECT"},
    {kEllipse, "META_ELLIPSE"},
    {kFloodFill, "META_FLOODFILL"},
    {kRectangle, "META_RECTANGLE"},
    {kSetPixel, "META_SETPIXEL"},
    {kFrameRegion, "META_FRAMEREGION"},
    {kAnimatePalette, "META_ANIMATEPALETTE"},
    {kTextOut, "META_TEXTOUT"},
    {kPolyPolygon, "META_POLYPOLYGON"},
    {kExtFloodFill, "META_EXTFLOODFILL"},
    {kRoundRect, "META_ROUNDRECT"},
    {kPatBlt, "META_PATBLT"},
    {kEscape, "META_ESCAPE"},
    {kDrawText, "META_DRAWTEXT"},
    {kCreateRegion, "META_CREATEREGION"},
    {kArc, "META_ARC"},
    {kPie, "META_PIE"},
    {kChord, "META_CHORD"},
    {kBitBlt, "META_BITBLT"},
    {kDibBitBlt, "META_DIBBITBLT"},
    {kExtTextOut, "META_EXTTEXTOUT"},
    {kStretchBlt, "META_STRETCHBLT"},
    {kDibStretchBlt, "META_DIBSTRETCHBLT"},
    {kSetDibToDev, "META_SETDIBTODEV"},
    {kStretchDib, "META_STRETCHDIB"},
};

}  // namespace

// Word n is bytes 2n and 2n+1. Out of range, it returns 0 and sets short_, which is mutable so
// that const readers can record it.
std::uint16_t Params::U16(std::size_t word) const {
  if (!Fits(2 * word, 2)) {
    short_ = true;
    return 0;
  }
  return Get16(bytes_, 2 * word);
}

std::uint8_t Params::Byte(std::size_t at) const {
  if (!Fits(at, 1)) {
    short_ = true;
    return 0;
  }
  return bytes_[at];
}

// A count of 0 at the very end of the record fits and returns an empty span without marking the
// view short.
std::span<const std::uint8_t> Params::Bytes(std::size_t at,
                                            std::size_t count) const {
  if (!Fits(at, count)) {
    short_ = true;
    return {};
  }
  return bytes_.subspan(at, count);
}

RenderStatus ParseHeaders(std::span<const std::uint8_t> wmf,
                          MetafileHeader* out) {
  // Both headers must be present: files under 40 bytes are rejected, with the size in the message.
  if (wmf.size() < kPlaceableSize + 2 * kHeaderWords) {
    return NotAMetafile("the file is too short for a metafile (" +
                        std::to_string(wmf.size()) + " bytes)");
  }
  if (Get32(wmf, 0) != kPlaceableKey) {
    return NotAMetafile("no placeable metafile key at the start");
  }
  PageGeometry& g = out->geometry;
  // Frame values are signed 16-bit, so a stored 0xFFFF is -1.
  g.left = static_cast<std::int16_t>(Get16(wmf, 6));
  g.top = static_cast<std::int16_t>(Get16(wmf, 8));
  g.right = static_cast<std::int16_t>(Get16(wmf, 10));
  g.bottom = static_cast<std::int16_t>(Get16(wmf, 12));
  g.units_per_inch = Get16(wmf, 14);
  // Equal edges are rejected too, so every frame has a positive width and height.
  if (g.right <= g.left || g.bottom <= g.top) {
    return NotAMetafile("the picture frame is empty");
  }
  if (g.units_per_inch == 0) return NotAMetafile("units per inch is 0");
  const std::size_t h = kPlaceableSize;
  // Type at byte 22, header size at 24 and version at 26; the object count is at 32, after the
  // 32-bit file size.
  const std::uint16_t type = Get16(wmf, h);
  const std::uint16_t header_words = Get16(wmf, h + 2);
  const std::uint16_t version = Get16(wmf, h + 4);
  if ((type != 1 && type != 2) || header_words != kHeaderWords ||
      (version != 0x0100 && version != 0x0300)) {
    return NotAMetafile("the metafile header is not valid");
  }
  // The records run to the end record. The header's file size is not
  // trusted to find it: writers understate it, and every record is checked
  // against the bytes there are.
  out->end = wmf.size();
  // The count is unsigned 16-bit, so it can claim up to 65535 slots; it is cut to kMaxObjects.
  out->objects = std::min<int>(Get16(wmf, h + 10), kMaxObjects);
  out->records_at = h + 2 * kHeaderWords;
  return RenderStatus::Ok();
}

RenderStatus StartRaster(std::span<const std::uint8_t> wmf, int width,
                         int height, Raster* out, MetafileHeader* header) {
  // Set before any check, so a failed call never leaves an earlier size or layout behind.
  out->width = out->height = 0;
  out->layout = PixelLayout::kRgb;
  // The product is taken in 64 bits, so two sides that are each within kMaxRasterSide cannot
  // overflow int before they are compared with kMaxRasterPixels.
  if (width <= 0 || height <= 0 || width > kMaxRasterSide ||
      height > kMaxRasterSide ||
      std::int64_t{width} * height > kMaxRasterPixels) {
    out->rgb.clear();
    return RenderStatus::Error(RenderCode::kInvalidArgument,
                               "raster size " + std::to_string(width) + " x " +
                                   std::to_string(height) + " out of range");
  }
  RenderStatus headers = ParseHeaders(wmf, header);
  // On success, rgb is left as the caller passed it, for the backend to size.
  if (!headers.ok()) out->rgb.clear();
  return headers;
}

std::span<const std::uint8_t> RasterRows(const Raster& raster, int width,
                                         int height, int first, int count) {
  // One row is width times the layout's bytes per pixel; rows first to first + count start at row
  // * first.
  const std::size_t row = std::size_t(width) * PixelBytes(raster.layout);
  // A buffer of any other size means nothing was drawn, and the result is empty.
  if (raster.rgb.size() != row * std::size_t(height)) return {};
  return std::span<const std::uint8_t>(raster.rgb)
      .subspan(row * std::size_t(first), row * std::size_t(count));
}

// The index is advanced and the offset taken before any check, so a fault names the record that
// failed. The record is reset so that a false return leaves no stale parameters.
bool RecordReader::Next(Record* record) {
  if (done_) return false;
  ++index_;
  record->index = index_;
  record->offset = at_;
  record->function = 0;
  record->params = Params();
  // Sets done_, so any later call returns false at once and status_ keeps this first fault.
  auto fail = [&](std::string why) {
    done_ = true;
    status_ =
        RenderStatus::Error(RenderCode::kMalformed,
                            "record " + std::to_string(index_) + " at offset " +
                                std::to_string(at_) + ": " + why);
    return false;
  };
  // end_ < at_ is tested first, so end_ - at_ cannot wrap around.
  if (end_ < at_ || end_ - at_ < kRecordPrefix) {
    return fail("the file ends without an end record");
  }
  // The size is in words; doubling it in 64 bits avoids overflow. For example, 0xFFFFFFFF words is
  // 8589934590 bytes, which fails the check below.
  const std::uint64_t bytes = 2ull * Get32(wmf_, at_);
  // Three words is the smallest record: the size and the function, with no parameters.
  if (bytes < kRecordPrefix) return fail("record size below the minimum");
  if (bytes > end_ - at_) {
    return fail("record size " + std::to_string(bytes) +
                " bytes runs past the end of the file");
  }
  record->function = Get16(wmf_, at_ + 4);
  record->params = Params(wmf_.subspan(
      at_ + kRecordPrefix, static_cast<std::size_t>(bytes) - kRecordPrefix));
  // Moved past the record before the end-record test, so offsets stay consistent.
  at_ += static_cast<std::size_t>(bytes);
  // The end record stops the walk with status_ still ok; its parameters are filled in but never
  // reported.
  if (record->function == kEof) {
    done_ = true;
    return false;
  }
  return true;
}

std::string RecordName(std::uint16_t function) {
  auto it = std::find_if(
      std::begin(kNames), std::end(kNames),
      [&](const NamedFunction& n) { return n.function == function; });
  if (it != std::end(kNames)) return it->name;
  char hex[32];
  // Four upper-case hex digits, so function 0x0ABC reads "unknown record 0x0ABC".
  std::snprintf(hex, sizeof hex, "unknown record 0x%04X", function);
  return hex;
}

// index and offset are the values Next set, so the message points at where the record began.
std::string RecordDiagnostic(const Record& record, std::string_view why) {
  return "record " + std::to_string(record.index) + " (" +
         RecordName(record.function) + ") at offset " +
         std::to_string(record.offset) + ": " + std::string(why);
}

}  // namespace vellaro::render

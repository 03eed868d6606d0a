#include "render/gdi/playable_metafile.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <string>

#include "render/record_functions.h"

namespace vellaro::render {
namespace {

constexpr std::size_t kPlaceableSize = 22;
constexpr std::size_t kHeaderBytes = 18;
// A font record in full: the 18 bytes of the font and its 32-byte face.
constexpr std::size_t kFontWords = 25;
// ExtTextOut's options that bring a rectangle: opaque and clipped.
constexpr std::uint16_t kTextRectOptions = 0x0006;

using Why = std::string;  // why a record is faulty; empty when it is sound

std::size_t WordsFor(std::uint64_t bytes) {
  return static_cast<std::size_t>((bytes + 1) / 2);
}

// What the checks of a page share: the object table's size and the
// drawing work so far.
struct PageCheck {
  int objects = 0;
  std::int64_t work = 0;
};

// ---- Bitmaps ----

constexpr std::uint32_t kBiRgb = 0, kBiRle8 = 1, kBiRle4 = 2, kBiBitfields = 3;

// Checks the device-independent bitmap at byte `at` of `p`: its header,
// colour table and pixels lie inside the record, its size is within
// kMaxBitmapPixels, its depth and compression go together. `pal_colors`:
// the colour table holds 16-bit palette indices. Sets `*height` to its
// height in rows.
Why CheckDib(const Params& p, std::size_t at, bool pal_colors, PageCheck* page,
             std::int64_t* height = nullptr) {
  if (!p.Fits(at, 4)) return "the bitmap header does not fit the record";
  const std::size_t w = at / 2;
  const std::uint32_t size = p.U32(w);
  std::int64_t width = 0, rows = 0;
  int bits = 0;
  std::uint32_t compression = kBiRgb, used = 0, image_bytes = 0;
  std::size_t entry = 4;
  if (size == 12) {
    if (!p.Fits(at, 12)) return "the bitmap header does not fit the record";
    width = p.U16(w + 2);
    rows = p.I16(w + 3);
    bits = p.U16(w + 5);
    entry = 3;
  } else if (size >= 40 && size <= 124) {
    if (!p.Fits(at, size)) return "the bitmap header does not fit the record";
    width = static_cast<std::int32_t>(p.U32(w + 2));
    rows = static_cast<std::int32_t>(p.U32(w + 4));
    bits = p.U16(w + 7);
    compression = p.U32(w + 8);
    image_bytes = p.U32(w + 10);
    used = p.U32(w + 16);
  } else {
    return "bitmap header of " + std::to_string(size) + " bytes";
  }
  rows = std::llabs(rows);
  if (width <= 0 || rows == 0) return "bitmap of no pixels";
  if (width * rows > kMaxBitmapPixels) {
    return "bitmap of " + std::to_string(width) + " x " + std::to_string(rows) +
           " pixels exceeds the limit";
  }
  constexpr int kDepths[] = {1, 4, 8, 16, 24, 32};
  if (std::find(std::begin(kDepths), std::end(kDepths), bits) ==
      std::end(kDepths)) {
    return "bitmap of " + std::to_string(bits) + " bits a pixel";
  }
  const bool fits_depth =
      compression == kBiRgb || (compression == kBiRle8 && bits == 8) ||
      (compression == kBiRle4 && bits == 4) ||
      (compression == kBiBitfields && (bits == 16 || bits == 32));
  if (!fits_depth) return "bitmap compression " + std::to_string(compression);
  const std::uint64_t colors = used != 0 ? used : bits <= 8 ? 1u << bits : 0;
  const std::uint64_t masks =
      compression == kBiBitfields && size == 40 ? 12 : 0;
  const std::uint64_t table = colors * (pal_colors ? 2 : entry) + masks;
  const std::uint64_t stride =
      (static_cast<std::uint64_t>(width) * bits + 31) / 32 * 4;
  const std::uint64_t pixels = compression == kBiRle8 || compression == kBiRle4
                                   ? image_bytes
                                   : stride * static_cast<std::uint64_t>(rows);
  if (pixels == 0 || at + size + table > p.size() ||
      pixels > p.size() - (at + size + table)) {
    return "the bitmap's pixels run past the record";
  }
  page->work += width * rows;
  if (height != nullptr) *height = rows;
  return {};
}

// Checks the device-dependent bitmap (type, width, height, bytes a row,
// planes and bits a pixel, a pointer; then, after `gap` more words, the
// pixels) at word `w`.
Why CheckBitmap16(const Params& p, std::size_t w, PageCheck* page,
                  std::size_t gap = 0) {
  if (p.words() < w + 7) return "the bitmap header does not fit the record";
  const std::int64_t width = p.I16(w + 1), rows = p.I16(w + 2);
  const std::int64_t row_bytes = p.I16(w + 3);
  const int planes = p.Byte(2 * (w + 4)), bits = p.Byte(2 * (w + 4) + 1);
  if (width <= 0 || rows <= 0 || planes != 1 || bits < 1 || bits > 32) {
    return "bitmap of no pixels or of an unknown form";
  }
  if (width * rows > kMaxBitmapPixels) return "bitmap exceeds the limit";
  const std::int64_t stride = (width * bits + 15) / 16 * 2;
  const std::int64_t need = std::max(stride, row_bytes) * rows;
  if (p.words() < w + 7 + gap + WordsFor(static_cast<std::uint64_t>(need))) {
    return "the bitmap's pixels run past the record";
  }
  page->work += width * rows;
  return {};
}

// ---- The records whose size depends on what they hold ----

Why CheckPoints(const Params& p, PageCheck* page) {
  const std::size_t n = p.U16(0);
  if (p.words() < 1 + 2 * n) {
    return "point count " + std::to_string(n) + " exceeds the record";
  }
  page->work += static_cast<std::int64_t>(n);
  return {};
}

Why CheckPolyPolygon(const Params& p, PageCheck* page) {
  const std::size_t polygons = p.U16(0);
  if (p.words() < 1 + polygons) return "polygon count exceeds the record";
  std::size_t points = 0;
  for (std::size_t i = 0; i < polygons; ++i) points += p.U16(1 + i);
  if (static_cast<std::int64_t>(points) > kMaxPointsPerRecord ||
      p.words() < 1 + polygons + 2 * points) {
    return "point counts exceed the record";
  }
  page->work += static_cast<std::int64_t>(points);
  return {};
}

Why CheckTextOut(const Params& p, PageCheck* page) {
  const std::size_t n = p.U16(0);
  if (p.words() < 1 + WordsFor(n) + 2) return "text length exceeds the record";
  page->work += static_cast<std::int64_t>(n);
  return {};
}

Why CheckExtTextOut(const Params& p, PageCheck* page) {
  const std::size_t n = p.U16(2);
  const std::size_t rect = (p.U16(3) & kTextRectOptions) != 0 ? 4 : 0;
  if (p.words() < 4 + rect + WordsFor(n)) {
    return "text length exceeds the record";
  }
  page->work += static_cast<std::int64_t>(n);
  return {};
}

// A palette's entries: a first word (version or start), a count, then
// four bytes an entry.
Why CheckPaletteEntries(const Params& p, PageCheck*) {
  if (p.words() < 2 + 2 * std::size_t{p.U16(1)}) {
    return "palette entries exceed the record";
  }
  return {};
}

Why CheckStretchDib(const Params& p, PageCheck* page) {
  return CheckDib(p, 22, p.U16(2) == 1, page);
}

// The blits with a bitmap of their own or none (a pattern fill then).
Why CheckDibStretchBlt(const Params& p, PageCheck* page) {
  return p.words() == 11 ? Why() : CheckDib(p, 20, false, page);
}
Why CheckDibBitBlt(const Params& p, PageCheck* page) {
  return p.words() == 9 ? Why() : CheckDib(p, 16, false, page);
}
Why CheckStretchBlt(const Params& p, PageCheck* page) {
  return p.words() == 11 ? Why() : CheckBitmap16(p, 10, page);
}
Why CheckBitBlt(const Params& p, PageCheck* page) {
  return p.words() == 9 ? Why() : CheckBitmap16(p, 8, page);
}

Why CheckSetDibToDev(const Params& p, PageCheck* page) {
  std::int64_t rows = 0;
  Why why = CheckDib(p, 18, p.U16(0) == 1, page, &rows);
  if (why.empty() && p.U16(1) > rows) why = "more scan lines than the bitmap";
  return why;
}

Why CheckDibPatternBrush(const Params& p, PageCheck* page) {
  return CheckDib(p, 4, p.U16(1) == 1, page);
}

// A pattern brush: its bitmap's header, 18 bytes of nothing, the pixels.
Why CheckPatternBrush(const Params& p, PageCheck* page) {
  return CheckBitmap16(p, 0, page, 9);
}

// A region: a fixed part of 11 words, then its scans: a count of edges,
// top, bottom, the edges (two a span) and the count again.
Why CheckRegion(const Params& p, PageCheck* page) {
  if (p.words() < 11) return "the region does not fit the record";
  std::size_t at = 11;
  const int scans = p.I16(5);
  for (int i = 0; i < scans; ++i) {
    const std::size_t count = p.U16(at);
    if (count % 2 != 0 || p.words() < at + 4 + count) {
      return "the region's scans run past the record";
    }
    at += 4 + count;
  }
  page->work += scans;
  return {};
}

using Check = Why (*)(const Params&, PageCheck*);

// What a record must hold: at least `words` words of parameters; the
// words in `objects` (a bit each, from word 0) are indices into the
// object table; `check` looks at what the words say.
struct RecordRule {
  std::uint16_t function;
  std::size_t words;
  unsigned objects = 0;
  Check check = nullptr;
  bool creates = false;  // the record takes a slot of the object table
};

constexpr RecordRule kRules[] = {
    {kRealizePalette, 0},
    {kSetPalEntries, 2, 0, CheckPaletteEntries},
    {kSetBkMode, 1},
    {kSetMapMode, 1},
    {kSetRop2, 1},
    {kSetRelAbs, 1},
    {kSetPolyFillMode, 1},
    {kSetStretchBltMode, 1},
    {kSetTextCharExtra, 1},
    {kRestoreDc, 1},
    {kResizePalette, 1},
    {kDibCreatePatternBrush, 2, 0, CheckDibPatternBrush, true},
    {kSetLayout, 2},
    {kInvertRegion, 1, 0b1},
    {kPaintRegion, 1, 0b1},
    {kSelectClipRegion, 1, 0b1},
    {kSelectObject, 1, 0b1},
    {kSetTextAlign, 1},
    {kDeleteObject, 1, 0b1},
    {kCreatePatternBrush, 0, 0, CheckPatternBrush, true},
    {kSetBkColor, 2},
    {kSetTextColor, 2},
    {kSetTextJustification, 2},
    {kSetWindowOrg, 2},
    {kSetWindowExt, 2},
    {kSetViewportOrg, 2},
    {kSetViewportExt, 2},
    {kOffsetWindowOrg, 2},
    {kOffsetViewportOrg, 2},
    {kLineTo, 2},
    {kMoveTo, 2},
    {kOffsetClipRgn, 2},
    {kFillRegion, 2, 0b11},
    {kSetMapperFlags, 2},
    {kSelectPalette, 1, 0b1},
    {kCreatePenIndirect, 5, 0, nullptr, true},
    {kCreateFontIndirect, 9, 0, nullptr, true},
    {kCreateBrushIndirect, 4, 0, nullptr, true},
    {kCreatePalette, 2, 0, CheckPaletteEntries, true},
    {kSaveDc, 0},
    {kPolygon, 1, 0, CheckPoints},
    {kPolyline, 1, 0, CheckPoints},
    {kScaleWindowExt, 4},
    {kScaleViewportExt, 4},
    {kExcludeClipRect, 4},
    {kIntersectClipRect, 4},
    {kEllipse, 4},
    {kFloodFill, 4},
    {kRectangle, 4},
    {kSetPixel, 4},
    {kFrameRegion, 4, 0b11},
    {kAnimatePalette, 2, 0, CheckPaletteEntries},
    {kTextOut, 3, 0, CheckTextOut},
    {kPolyPolygon, 1, 0, CheckPolyPolygon},
    {kExtFloodFill, 5},
    {kRoundRect, 6},
    {kPatBlt, 6},
    {kCreateRegion, 11, 0, CheckRegion, true},
    {kArc, 8},
    {kPie, 8},
    {kChord, 8},
    {kBitBlt, 9, 0, CheckBitBlt},
    {kDibBitBlt, 9, 0, CheckDibBitBlt},
    {kExtTextOut, 4, 0, CheckExtTextOut},
    {kStretchBlt, 11, 0, CheckStretchBlt},
    {kDibStretchBlt, 11, 0, CheckDibStretchBlt},
    {kSetDibToDev, 9, 0, CheckSetDibToDev},
    {kStretchDib, 11, 0, CheckStretchDib},
};

const RecordRule* RuleFor(std::uint16_t function) {
  const auto* it =
      std::find_if(std::begin(kRules), std::end(kRules),
                   [&](const RecordRule& r) { return r.function == function; });
  return it == std::end(kRules) ? nullptr : it;
}

// Why `record` cannot be played on `page`, or empty.
Why CheckRecord(const Record& record, const RecordRule& rule, PageCheck* page) {
  const Params& p = record.params;
  if (p.words() < rule.words) {
    return "a record of " + std::to_string(p.words()) +
           " parameter words needs at least " + std::to_string(rule.words);
  }
  for (std::size_t i = 0; i < 8; ++i) {
    if ((rule.objects >> i & 1) != 0 && p.U16(i) >= page->objects) {
      return "object index " + std::to_string(p.U16(i)) +
             " outside the object table";
    }
  }
  ++page->work;
  Why why = rule.check != nullptr ? rule.check(p, page) : Why();
  if (why.empty() && page->work > kMaxDrawingWork) {
    why = "the page exceeds the drawing work allowed";
  }
  return why;
}

void Put16(std::vector<std::uint8_t>* out, std::uint32_t v) {
  out->push_back(static_cast<std::uint8_t>(v));
  out->push_back(static_cast<std::uint8_t>(v >> 8));
}
void Put32(std::vector<std::uint8_t>* out, std::uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}
void Set16(std::vector<std::uint8_t>* out, std::size_t at, std::uint32_t v) {
  (*out)[at] = static_cast<std::uint8_t>(v);
  (*out)[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

// Appends `record` (its parameters padded with zero words to `words`).
void Append(const Record& record, std::size_t words,
            std::vector<std::uint8_t>* out, std::size_t* largest) {
  const std::size_t have = record.params.words();
  const std::size_t size = 3 + std::max(have, words);
  Put32(out, static_cast<std::uint32_t>(size));
  Put16(out, record.function);
  const auto bytes = record.params.Bytes(0, 2 * have);
  out->insert(out->end(), bytes.begin(), bytes.end());
  out->resize(out->size() + 2 * (size - 3 - have), 0);
  *largest = std::max(*largest, size);
}

// The object slots the page needs: its header's count, or more when it
// creates more objects than that, up to kMaxObjects.
int ObjectSlots(std::span<const std::uint8_t> wmf,
                const MetafileHeader& header) {
  int creates = 0;
  RecordReader reader(wmf, header);
  Record record;
  while (creates < kMaxObjects && reader.Next(&record)) {
    const RecordRule* rule = RuleFor(record.function);
    if (rule != nullptr && rule->creates) ++creates;
  }
  return std::max(header.objects, creates);
}

}  // namespace

RenderStatus MakePlayable(std::span<const std::uint8_t> wmf,
                          const MetafileHeader& header,
                          std::vector<std::uint8_t>* out) {
  out->assign(wmf.begin() + kPlaceableSize,
              wmf.begin() + kPlaceableSize + kHeaderBytes);
  PageCheck page;
  page.objects = ObjectSlots(wmf, header);
  std::size_t largest = 3;
  RenderStatus status;
  RecordReader reader(wmf, header);
  Record record;
  while (reader.Next(&record)) {
    const RecordRule* rule = RuleFor(record.function);
    if (rule == nullptr) continue;  // escapes and unknown records
    if (Why why = CheckRecord(record, *rule, &page); !why.empty()) {
      status = RenderStatus::Error(RenderCode::kMalformed,
                                   RecordDiagnostic(record, why));
      break;
    }
    const std::size_t words =
        record.function == kCreateFontIndirect ? kFontWords : 0;
    Append(record, words, out, &largest);
  }
  if (status.ok()) status = reader.status();
  Put32(out, 3);  // the end record
  Put16(out, kEof);
  Set16(out, 0, 1);       // in memory
  Set16(out, 4, 0x0300);  // version 3
  const auto words = static_cast<std::uint32_t>(out->size() / 2);
  Set16(out, 6, words & 0xFFFF);
  Set16(out, 8, words >> 16);
  Set16(out, 10, static_cast<std::uint32_t>(page.objects));
  Set16(out, 12, static_cast<std::uint32_t>(largest & 0xFFFF));
  Set16(out, 14, static_cast<std::uint32_t>(largest >> 16));
  return status;
}

}  // namespace vellaro::render

#include "render/png_encoder.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "env/memory_advice.h"
#include "render/png_adler.h"
#include "render/png_deflate.h"
#include "render/png_parts.h"

namespace vellaro::render {
namespace {

// The most bytes of compressed data one IDAT chunk carries.
constexpr std::size_t kIdatBytes = 64 * 1024;

// The colour 0xRRGGBB of the pixel at `p`, of N bytes (PixelLayout: 3 for
// kRgb, 4 for kXrgb32).
template <std::size_t N>
std::uint32_t ColorAt(const std::uint8_t* p) {
  if constexpr (N == 3) {
    return (std::uint32_t{p[0]} << 16) | (std::uint32_t{p[1]} << 8) | p[2];
  } else {
    std::uint32_t word;
    std::memcpy(&word, p, 4);
    return word & 0xFFFFFF;
  }
}

constexpr bool IsGrey(std::uint32_t c) {
  return (c >> 16) == (c & 0xFF) && ((c >> 8) & 0xFF) == (c & 0xFF);
}

// A set of at most 256 colours, with an index for each: open addressing in
// a table twice that size, so that a lookup costs a multiply and a compare
// or two.
class ColorTable {
 public:
  static constexpr std::size_t kMaxColors = 256;

  ColorTable() { slots_.fill(kEmpty); }

  // Adds `c`; false when the table is full and `c` is new.
  bool Add(std::uint32_t c) {
    std::size_t i = Slot(c);
    while (slots_[i] != kEmpty) {
      if (slots_[i] == c) return true;
      i = (i + 1) % kSlots;
    }
    if (colors_.size() == kMaxColors) return false;
    slots_[i] = c;
    index_[i] = static_cast<std::uint8_t>(colors_.size());
    colors_.push_back(c);
    return true;
  }

  // Colours are numbered in the order they were added, until SetOrder.

  // Numbers the colours in the order of `ordered` (which holds each once).
  void SetOrder(const std::vector<std::uint32_t>& ordered) {
    for (std::size_t n = 0; n < ordered.size(); ++n) {
      std::size_t i = Slot(ordered[n]);
      while (slots_[i] != ordered[n]) i = (i + 1) % kSlots;
      index_[i] = static_cast<std::uint8_t>(n);
    }
  }

  // The index of `c`, which must be in the table.
  std::uint8_t IndexOf(std::uint32_t c) const {
    std::size_t i = Slot(c);
    while (slots_[i] != c) i = (i + 1) % kSlots;
    return index_[i];
  }

  const std::vector<std::uint32_t>& colors() const { return colors_; }

 private:
  static constexpr std::size_t kSlots = 2 * kMaxColors;
  static constexpr std::uint32_t kEmpty = 0xFFFFFFFF;  // no 24-bit colour

  static std::size_t Slot(std::uint32_t c) {
    return (c * 2654435761u >> 8) % kSlots;
  }

  std::array<std::uint32_t, kSlots> slots_;
  std::array<std::uint8_t, kSlots> index_{};
  std::vector<std::uint32_t> colors_;
};

// What one pass over the pixels finds out.
struct Survey {
  ColorTable table;
  bool too_many_colors = false;
  bool all_grey = true;
  // The grey levels seen (when all_grey), one bit each.
  std::array<bool, 256> grey_levels{};
  // Whether each row surveyed repeats the row above (row 0: false); the
  // survey may stop before the last row.
  std::vector<bool> repeats_above;
};

// Whether the four pixels at `p` each equal the pixel before them, by two
// loads a side: runs of one colour are skipped four pixels at a time.
template <std::size_t N>
bool RepeatsFour(const std::uint8_t* p) {
  if constexpr (N == 3) {
    std::uint64_t a, b;
    std::uint32_t c, d;
    std::memcpy(&a, p, 8);
    std::memcpy(&b, p - 3, 8);
    std::memcpy(&c, p + 8, 4);
    std::memcpy(&d, p + 5, 4);
    return a == b && c == d;
  } else {
    constexpr std::uint64_t kColors = 0x00FFFFFF00FFFFFFu;
    std::uint64_t a[2], b[2];
    std::memcpy(a, p, sizeof a);
    std::memcpy(b, p - 4, sizeof b);
    return (((a[0] ^ b[0]) | (a[1] ^ b[1])) & kColors) == 0;
  }
}

// Whether the sixteen pixels at `p` each equal the pixel before them, for
// the long white runs of a page.
template <std::size_t N>
bool RepeatsSixteen(const std::uint8_t* p) {
  constexpr std::size_t kWords = 2 * N;
  // Four bytes a pixel: the top byte of each word is no part of the colour.
  constexpr std::uint64_t kColors = N == 4 ? 0x00FFFFFF00FFFFFFu : ~0ull;
  std::uint64_t a[kWords], b[kWords];
  std::memcpy(a, p, sizeof a);
  std::memcpy(b, p - N, sizeof b);
  std::uint64_t differ = 0;
  for (std::size_t k = 0; k < kWords; ++k) differ |= a[k] ^ b[k];
  return (differ & kColors) == 0;
}

#if defined(__SSE2__)
// Four bytes a pixel where the processor compares sixteen bytes at once
// (every x86-64 one): the colour bits of four pixels against those of the
// pixels before them.
__m128i ColorChanges(const std::uint8_t* p) {
  const __m128i now = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  const __m128i before =
      _mm_loadu_si128(reinterpret_cast<const __m128i*>(p - 4));
  return _mm_and_si128(_mm_xor_si128(now, before), _mm_set1_epi32(0x00FFFFFF));
}

bool NoChanges(__m128i changes) {
  return _mm_movemask_epi8(_mm_cmpeq_epi8(changes, _mm_setzero_si128())) ==
         0xFFFF;
}

template <>
bool RepeatsSixteen<4>(const std::uint8_t* p) {
  return NoChanges(
      _mm_or_si128(_mm_or_si128(ColorChanges(p), ColorChanges(p + 16)),
                   _mm_or_si128(ColorChanges(p + 32), ColorChanges(p + 48))));
}
#endif

// The first byte of row `y` of `pixels`.
const std::uint8_t* RowAt(const RgbPixels& pixels, int y) {
  return pixels.rgb.data() +
         std::size_t(y) * std::size_t(pixels.width) * PixelBytes(pixels.layout);
}

// Whether row `y` of `pixels` (y > 0) repeats the row above, as most rows
// of a page do (white between the lines of text, rules down the page).
// Four bytes a pixel are compared whole, the byte outside the colour too:
// a row taken to differ is only surveyed and packed in full.
bool RepeatsRowAbove(const RgbPixels& pixels, int y) {
  const std::size_t row = std::size_t(pixels.width) * PixelBytes(pixels.layout);
  const std::uint8_t* p = RowAt(pixels, y);
  return std::memcmp(p, p - row, row) == 0;
}

// Notes the colour `c` of a pixel that differs from the pixel before it.
// False once nothing more can be learnt (too many colours, not all grey).
bool NoteColor(std::uint32_t c, Survey* s) {
  if (s->all_grey) {
    if (IsGrey(c)) {
      // A grey seen before is in the table already (antialiased text is a
      // few greys in every other pixel).
      if (std::exchange(s->grey_levels[c & 0xFF], true)) return true;
    } else {
      s->all_grey = false;
    }
  }
  if (!s->too_many_colors && !s->table.Add(c)) s->too_many_colors = true;
  return !(s->too_many_colors && !s->all_grey);
}

// Notes the colours of the row at `p` (`end` past its last byte).
template <std::size_t N>
void SurveyRow(const std::uint8_t* p, const std::uint8_t* end, Survey* s) {
  const std::uint8_t* begin = p;
  std::uint32_t last = 0xFFFFFFFF;
  for (; p < end; p += N) {
    while (p != begin && end - p >= std::ptrdiff_t(16 * N) &&
           RepeatsSixteen<N>(p)) {
      p += 16 * N;
    }
    while (p != begin && end - p >= std::ptrdiff_t(4 * N) &&
           RepeatsFour<N>(p)) {
      p += 4 * N;
    }
    if (p == end) break;
    const std::uint32_t c = ColorAt<N>(p);
    if (c == last) continue;  // pages are long runs of one colour
    last = c;
    if (!NoteColor(c, s)) return;
  }
}

#if defined(__SSE2__)
// Four bytes a pixel: four pixels a step are compared with the pixel before
// each, and only the pixels whose colour changes are looked at; white runs
// go sixteen pixels a step.
template <>
void SurveyRow<4>(const std::uint8_t* p, const std::uint8_t* end, Survey* s) {
  if (p == end || !NoteColor(ColorAt<4>(p), s)) return;
  p += 4;
  while (end - p >= 16) {
    if (end - p >= 64 && RepeatsSixteen<4>(p)) {
      p += 64;
      continue;
    }
    // One bit a pixel whose colour differs from the one before.
    unsigned changed =
        static_cast<unsigned>(_mm_movemask_ps(_mm_castsi128_ps(
            _mm_cmpeq_epi32(ColorChanges(p), _mm_setzero_si128())))) ^
        0xFu;
    for (; changed != 0; changed &= changed - 1) {
      const int k = std::countr_zero(changed);
      if (!NoteColor(ColorAt<4>(p + 4 * k), s)) return;
    }
    p += 16;
  }
  for (; p < end; p += 4) {
    const std::uint32_t c = ColorAt<4>(p);
    if (c != ColorAt<4>(p - 4) && !NoteColor(c, s)) return;
  }
}
#endif

void SurveyPixels(const RgbPixels& pixels, Survey* s) {
  const std::size_t row = std::size_t(pixels.width) * PixelBytes(pixels.layout);
  s->repeats_above.reserve(std::size_t(pixels.height));
  for (int y = 0; y < pixels.height; ++y) {
    const bool repeats = y > 0 && RepeatsRowAbove(pixels, y);
    s->repeats_above.push_back(repeats);
    if (repeats) continue;  // nothing new
    const std::uint8_t* p = RowAt(pixels, y);
    if (pixels.layout == PixelLayout::kXrgb32) {
      SurveyRow<4>(p, p + row, s);
    } else {
      SurveyRow<3>(p, p + row, s);
    }
    if (s->too_many_colors && !s->all_grey) return;
  }
}

// The smallest depth whose grey samples hold every level seen: a level v
// fits depth d when v is a multiple of 255 / (2^d - 1).
int GreyDepth(const std::array<bool, 256>& levels) {
  for (int depth : {1, 2, 4}) {
    const int step = 255 / ((1 << depth) - 1);
    bool fits = true;
    for (int v = 0; v < 256 && fits; ++v) fits = !levels[v] || v % step == 0;
    if (fits) return depth;
  }
  return 8;
}

int PaletteDepth(std::size_t colors) {
  if (colors <= 2) return 1;
  if (colors <= 4) return 2;
  if (colors <= 16) return 4;
  return 8;
}

// Darkest first; equal luminance by value, so the order is total.
std::vector<std::uint32_t> OrderedPalette(std::vector<std::uint32_t> colors) {
  auto luma = [](std::uint32_t c) {
    return 299 * (c >> 16) + 587 * ((c >> 8) & 0xFF) + 114 * (c & 0xFF);
  };
  std::sort(colors.begin(), colors.end(),
            [&](std::uint32_t a, std::uint32_t b) {
              return std::pair(luma(a), a) < std::pair(luma(b), b);
            });
  return colors;
}

PngFormat FormatFromSurvey(const Survey& s) {
  PngFormat format;
  if (s.all_grey) {
    const int grey = GreyDepth(s.grey_levels);
    if (grey <= PaletteDepth(s.table.colors().size())) {
      format.color_type = PngColorType::kGrey;
      format.bit_depth = grey;
      return format;
    }
  }
  if (!s.too_many_colors) {
    format.color_type = PngColorType::kPalette;
    format.bit_depth = PaletteDepth(s.table.colors().size());
    format.palette = OrderedPalette(s.table.colors());
    return format;
  }
  return format;  // 8-bit RGB
}

bool WellFormed(const RgbPixels& pixels) {
  if (pixels.width <= 0 || pixels.height <= 0 || pixels.width > kMaxPngSide ||
      pixels.height > kMaxPngSide) {
    return false;
  }
  return pixels.rgb.size() == std::size_t(pixels.width) *
                                  std::size_t(pixels.height) *
                                  PixelBytes(pixels.layout);
}

// ---- Chunks ----

void PutBigEndian(std::uint32_t v, std::uint8_t* out) {
  out[0] = static_cast<std::uint8_t>(v >> 24);
  out[1] = static_cast<std::uint8_t>(v >> 16);
  out[2] = static_cast<std::uint8_t>(v >> 8);
  out[3] = static_cast<std::uint8_t>(v);
}

// A chunk under construction: 8 bytes of length and type, the data, then
// room for the CRC, in one buffer so that the sink gets it in one call.
class Chunk {
 public:
  Chunk(const char type[4], std::size_t capacity) : bytes_(8 + capacity + 4) {
    std::memcpy(bytes_.data() + 4, type, 4);
  }

  std::uint8_t* data() { return bytes_.data() + 8; }
  std::size_t capacity() const { return bytes_.size() - 12; }

  // Completes the chunk with `size` bytes of data and hands it to `sink`.
  bool Send(std::size_t size, const ByteSink& sink) {
    PutBigEndian(static_cast<std::uint32_t>(size), bytes_.data());
    const uLong crc = crc32(crc32(0L, Z_NULL, 0), bytes_.data() + 4,
                            static_cast<uInt>(size + 4));
    PutBigEndian(static_cast<std::uint32_t>(crc), bytes_.data() + 8 + size);
    return sink(std::string_view(reinterpret_cast<const char*>(bytes_.data()),
                                 size + 12));
  }

 private:
  std::vector<std::uint8_t> bytes_;
};

bool WriteHeader(const RgbPixels& pixels, const PngFormat& format,
                 const ByteSink& sink) {
  static constexpr char kSignature[] = "\x89PNG\r\n\x1a\n";
  if (!sink(std::string_view(kSignature, 8))) return false;
  Chunk ihdr("IHDR", 13);
  std::uint8_t* d = ihdr.data();
  PutBigEndian(static_cast<std::uint32_t>(pixels.width), d);
  PutBigEndian(static_cast<std::uint32_t>(pixels.height), d + 4);
  d[8] = static_cast<std::uint8_t>(format.bit_depth);
  d[9] = static_cast<std::uint8_t>(format.color_type);
  d[10] = d[11] = d[12] = 0;  // deflate, adaptive filtering, no interlace
  if (!ihdr.Send(13, sink)) return false;
  if (format.color_type != PngColorType::kPalette) return true;
  Chunk plte("PLTE", 3 * format.palette.size());
  for (std::size_t i = 0; i < format.palette.size(); ++i) {
    const std::uint32_t c = format.palette[i];
    plte.data()[3 * i] = static_cast<std::uint8_t>(c >> 16);
    plte.data()[3 * i + 1] = static_cast<std::uint8_t>(c >> 8);
    plte.data()[3 * i + 2] = static_cast<std::uint8_t>(c);
  }
  return plte.Send(3 * format.palette.size(), sink);
}

// ---- Rows ----

// Turns rows of RGB pixels into the bytes of a PNG row of `format`.
class RowPacker {
 public:
  // `repeats_above`, when given, says for its rows whether each repeats
  // the row above (as Survey found).
  RowPacker(const RgbPixels& pixels, const PngFormat& format,
            const std::vector<bool>* repeats_above = nullptr)
      : pixels_(pixels), format_(format), repeats_above_(repeats_above) {
    if (format.color_type == PngColorType::kPalette) {
      for (std::uint32_t c : format.palette) table_.Add(c);
      table_.SetOrder(format.palette);
    }
  }

  std::size_t RowBytes() const {
    const std::size_t w = std::size_t(pixels_.width);
    if (format_.color_type == PngColorType::kRgb) return 3 * w;
    return (w * std::size_t(format_.bit_depth) + 7) / 8;
  }

  // Whether row `y` (> 0) packs to the same bytes as the row above.
  bool RepeatsRowAbove(int y) const {
    if (repeats_above_ != nullptr && std::size_t(y) < repeats_above_->size()) {
      return (*repeats_above_)[std::size_t(y)];
    }
    return render::RepeatsRowAbove(pixels_, y);
  }

  // Writes row `y` to `out` (RowBytes() bytes).
  void Pack(int y, std::uint8_t* out) const { PackRow(RowAt(pixels_, y), out); }

  // Writes the row of pixels at `p` to `out` (RowBytes() bytes).
  void PackRow(const std::uint8_t* p, std::uint8_t* out) const {
    if (pixels_.layout == PixelLayout::kXrgb32) {
      PackRow<4>(p, out);
    } else {
      PackRow<3>(p, out);
    }
  }

  // The sample of colour `c` (in the palette, or a grey level).
  std::uint8_t Sample(std::uint32_t c) const {
    if (format_.color_type == PngColorType::kPalette) return table_.IndexOf(c);
    const int step = 255 / ((1 << format_.bit_depth) - 1);
    return static_cast<std::uint8_t>((c & 0xFF) / std::uint32_t(step));
  }

 private:
  template <std::size_t N>
  void PackRow(const std::uint8_t* p, std::uint8_t* out) const {
    if (format_.color_type == PngColorType::kRgb) {
      if constexpr (N == 3) {
        std::memcpy(out, p, RowBytes());
      } else {
        for (int x = 0; x < pixels_.width; ++x, p += N, out += 3) {
          const std::uint32_t c = ColorAt<N>(p);
          out[0] = static_cast<std::uint8_t>(c >> 16);
          out[1] = static_cast<std::uint8_t>(c >> 8);
          out[2] = static_cast<std::uint8_t>(c);
        }
      }
      return;
    }
    if (format_.color_type == PngColorType::kGrey && format_.bit_depth == 8) {
      // Grey: red, green and blue are the same; blue is the low byte.
      for (int x = 0; x < pixels_.width; ++x, p += N) {
        out[x] = static_cast<std::uint8_t>(ColorAt<N>(p));
      }
      return;
    }
    PackSamples<N>(p, out);
  }

  // Palette indices or narrow grey samples, several to a byte, first pixel
  // in the high bits. Pages are long runs of one colour, so the sample of
  // the pixel before is reused when the colour repeats.
  template <std::size_t N>
  void PackSamples(const std::uint8_t* p, std::uint8_t* out) const {
    const int depth = format_.bit_depth;
    std::uint32_t last = 0xFFFFFFFF;
    std::uint8_t sample = 0;
    if (depth == 8) {
      for (int x = 0; x < pixels_.width; ++x, p += N) {
        const std::uint32_t c = ColorAt<N>(p);
        if (c != last) last = c, sample = Sample(c);
        out[x] = sample;
      }
      return;
    }
    // Samples fill each byte from its high bits down.
    int shift = 8 - depth;
    unsigned byte = 0;
    for (int x = 0; x < pixels_.width; ++x, p += N) {
      const std::uint32_t c = ColorAt<N>(p);
      if (c != last) last = c, sample = Sample(c);
      byte |= unsigned{sample} << shift;
      shift -= depth;
      if (shift < 0) {
        *out++ = static_cast<std::uint8_t>(byte);
        byte = 0;
        shift = 8 - depth;
      }
    }
    if (shift != 8 - depth) *out = static_cast<std::uint8_t>(byte);
  }

  const RgbPixels& pixels_;
  const PngFormat& format_;
  const std::vector<bool>* repeats_above_;
  ColorTable table_;
};

std::uint8_t Paeth(int a, int b, int c) {
  const int p = a + b - c;
  const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  if (pa <= pb && pa <= pc) return static_cast<std::uint8_t>(a);
  return static_cast<std::uint8_t>(pb <= pc ? b : c);
}

// Filters `row` (with `prev`, the unfiltered row above, zeros for the
// first) by `filter` into out[0] (the filter type) and out[1..n].
void FilterRow(PngFilter filter, const std::uint8_t* row,
               const std::uint8_t* prev, std::size_t n, std::size_t bpp,
               std::uint8_t* out) {
  out[0] = static_cast<std::uint8_t>(filter);
  std::uint8_t* o = out + 1;
  if (filter == PngFilter::kNone) {
    std::memcpy(o, row, n);
    return;
  }
  for (std::size_t i = 0; i < n; ++i) {
    const int a = i >= bpp ? row[i - bpp] : 0;
    const int b = prev[i];
    const int c = i >= bpp ? prev[i - bpp] : 0;
    int predicted = 0;
    switch (filter) {
      case PngFilter::kSub:
        predicted = a;
        break;
      case PngFilter::kUp:
        predicted = b;
        break;
      case PngFilter::kAverage:
        predicted = (a + b) / 2;
        break;
      case PngFilter::kPaeth:
        predicted = Paeth(a, b, c);
        break;
      default:
        break;
    }
    o[i] = static_cast<std::uint8_t>(row[i] - predicted);
  }
}

// The sum of the filtered bytes read as signed values: the smaller, the
// better the row usually compresses.
std::uint64_t Cost(const std::uint8_t* filtered, std::size_t n) {
  std::uint64_t sum = 0;
  for (std::size_t i = 0; i < n; ++i) {
    sum += std::uint64_t(std::abs(static_cast<std::int8_t>(filtered[i])));
  }
  return sum;
}

// Chooses and applies the filter for one row.
class RowFilter {
 public:
  RowFilter(PngFilter filter, const PngFormat& format, std::size_t row_bytes)
      : n_(row_bytes),
        bpp_(format.color_type == PngColorType::kRgb ? 3 : 1),
        filter_(filter),
        trial_(filter_ == PngFilter::kAdaptive ? n_ + 1 : 0) {}

  // Filters `row` under `prev` into `out` (1 + row_bytes bytes).
  void Apply(const std::uint8_t* row, const std::uint8_t* prev,
             std::uint8_t* out) {
    if (filter_ != PngFilter::kAdaptive) {
      FilterRow(filter_, row, prev, n_, bpp_, out);
      return;
    }
    std::uint64_t best = UINT64_MAX;
    for (PngFilter f : {PngFilter::kNone, PngFilter::kSub, PngFilter::kUp,
                        PngFilter::kAverage, PngFilter::kPaeth}) {
      FilterRow(f, row, prev, n_, bpp_, trial_.data());
      const std::uint64_t cost = Cost(trial_.data() + 1, n_);
      if (cost < best) {
        best = cost;
        std::memcpy(out, trial_.data(), n_ + 1);
      }
    }
  }

 private:
  std::size_t n_;
  std::size_t bpp_;
  PngFilter filter_;
  std::vector<std::uint8_t> trial_;
};

// ---- Compression ----

// The IDAT chunks: compressed bytes collected into chunks of kIdatBytes,
// each sent as soon as it is full.
class IdatWriter {
 public:
  explicit IdatWriter(const ByteSink& sink)
      : sink_(sink), chunk_("IDAT", kIdatBytes) {}

  bool Write(const std::uint8_t* data, std::size_t size) {
    while (size > 0) {
      const std::size_t n = std::min(size, chunk_.capacity() - used_);
      std::memcpy(chunk_.data() + used_, data, n);
      used_ += n;
      data += n;
      size -= n;
      if (used_ == chunk_.capacity() && !Flush()) return false;
    }
    return true;
  }

  // Sends what is left as the last chunk.
  bool Flush() {
    if (used_ == 0) return true;
    const std::size_t n = std::exchange(used_, 0);
    return chunk_.Send(n, sink_);
  }

 private:
  const ByteSink& sink_;
  Chunk chunk_;
  std::size_t used_ = 0;
};

// Receives compressed bytes; false stops the compression.
using Emit = std::function<bool(const std::uint8_t*, std::size_t)>;

// zlib's raw deflate stream (the zlib header and check value are written
// around it, so that two parts compressed apart join into one stream),
// ended on every path.
class Deflater {
 public:
  // `row_bytes`: the length of a filtered row, for the deep search.
  Deflater(const PngOptions& options, std::size_t row_bytes)
      : out_(kIdatBytes) {
    // The "filtered" strategy favours literals over short matches, which
    // suits the antialiased edges of text (see the header's figures).
    ok_ = deflateInit2(&z_, std::clamp(options.level, 0, 9), Z_DEFLATED, -15, 8,
                       Z_FILTERED) == Z_OK;
    if (ok_ && options.deep_search && options.level >= 4) {
      // Enough candidates to reach the same column one row up across the
      // white runs between; the rest as at level 6, but always lazy.
      const std::size_t chain =
          std::clamp<std::size_t>(row_bytes + row_bytes / 4, 128, 4096);
      deflateTune(&z_, 4, 16, 258, static_cast<int>(chain));
    }
  }
  ~Deflater() {
    if (ok_) deflateEnd(&z_);
  }
  Deflater(const Deflater&) = delete;
  Deflater& operator=(const Deflater&) = delete;

  bool ok() const { return ok_; }

  // Primes the window with the bytes that come before this part.
  void SetDictionary(const std::vector<std::uint8_t>& bytes) {
    if (!bytes.empty()) {
      deflateSetDictionary(&z_, bytes.data(), static_cast<uInt>(bytes.size()));
    }
  }

  // Compresses `data` (all of it); `flush` is Z_NO_FLUSH, Z_SYNC_FLUSH (the
  // end of a part that another follows) or Z_FINISH. Compressed bytes go to
  // `emit` a block at a time.
  bool Feed(const std::uint8_t* data, std::size_t size, int flush,
            const Emit& emit) {
    z_.next_in = const_cast<Bytef*>(data);
    z_.avail_in = static_cast<uInt>(size);
    do {
      z_.next_out = out_.data();
      z_.avail_out = static_cast<uInt>(out_.size());
      if (deflate(&z_, flush) == Z_STREAM_ERROR) return false;
      const std::size_t have = out_.size() - z_.avail_out;
      if (have > 0 && !emit(out_.data(), have)) return false;
    } while (z_.avail_out == 0);
    return true;
  }

 private:
  z_stream z_{};
  bool ok_ = false;
  std::vector<std::uint8_t> out_;
};

// One part of the picture: rows [begin, end), packed, filtered and
// compressed on their own, with the check value of their filtered bytes.
struct Part {
  int begin = 0;
  int end = 0;
  uLong adler = 1;   // adler32 of the filtered bytes
  uLong length = 0;  // how many there are
  bool ok = false;
};

// Compresses `part` to `emit`; the last part finishes the stream, others
// end on a byte boundary. A part after the first starts from the window
// the rows before it leave (up to 32 KiB of them), so splitting costs
// almost nothing in size.
void CompressPart(const RowPacker& packer, const PngFormat& format,
                  const PngOptions& options, bool last, Part* part,
                  const Emit& emit) {
  const std::size_t n = packer.RowBytes();
  Deflater deflater(options, n + 1);
  if (!deflater.ok()) return;
  RowFilter filter(options.filter, format, n);
  std::vector<std::uint8_t> row(n), prev(n, 0), filtered(n + 1);
  constexpr std::size_t kWindow = 32 * 1024;
  const int primer = static_cast<int>(
      std::min<std::size_t>(part->begin, kWindow / (n + 1) + 1));
  std::vector<std::uint8_t> window;
  for (int y = part->begin - primer - 1; y < part->end; ++y) {
    if (y < 0) continue;
    packer.Pack(y, row.data());
    filter.Apply(row.data(), prev.data(), filtered.data());
    row.swap(prev);
    if (y < part->begin - primer) continue;  // only the row above counts
    if (y < part->begin) {
      window.insert(window.end(), filtered.begin(), filtered.end());
      if (y + 1 == part->begin) {
        if (window.size() > kWindow) {
          window.erase(window.begin(), window.end() - kWindow);
        }
        deflater.SetDictionary(window);
      }
      continue;
    }
    part->adler = Adler32(static_cast<std::uint32_t>(part->adler),
                          filtered.data(), n + 1);
    part->length += uLong(n + 1);
    const int flush = y + 1 < part->end ? Z_NO_FLUSH
                      : last            ? Z_FINISH
                                        : Z_SYNC_FLUSH;
    if (!deflater.Feed(filtered.data(), n + 1, flush, emit)) return;
  }
  part->ok = true;
}

// The zlib header for `level` (deflate, 32 KiB window, no dictionary).
std::array<std::uint8_t, 2> ZlibHeader(int level) {
  const int flevel = level < 2 ? 0 : level < 6 ? 1 : level == 6 ? 2 : 3;
  const int cmf = 0x78;
  int flg = flevel << 6;
  flg += 31 - (cmf * 256 + flg) % 31;
  return {std::uint8_t(cmf), std::uint8_t(flg)};
}

// With zlib (PngCompressor::kZlib), pictures of at least this many
// filtered bytes are compressed in two halves at once, the second on a
// thread of its own (the encoder's own compressor cuts a picture in parts
// by the same measure: RowParts): on a page of 1588 x
// 2214 the time of compression halves for some 0.1% in size. The split
// depends on the picture alone, so the bytes are the same on any machine.
constexpr std::size_t kSplitBytes = 256 * 1024;

PngStatus WritePixels(const RgbPixels& pixels, const PngFormat& format,
                      const PngOptions& options, const ByteSink& sink) {
  RowPacker packer(pixels, format);
  const std::size_t n = packer.RowBytes();
  const bool split =
      (n + 1) * std::size_t(pixels.height) >= kSplitBytes && pixels.height >= 2;
  Part first{0, split ? pixels.height / 2 : pixels.height};
  Part second{first.end, pixels.height};

  // The second half goes to memory: it is sent once the first is out.
  std::vector<std::uint8_t> later;
  auto compress_second = [&] {
    CompressPart(packer, format, options, true, &second,
                 [&later](const std::uint8_t* data, std::size_t size) {
                   later.insert(later.end(), data, data + size);
                   return true;
                 });
  };
  std::thread worker;
  if (split && options.second_thread) {
    try {
      worker = std::thread(compress_second);
    } catch (const std::system_error&) {
      // No thread to be had: the second half follows the first below.
    }
  }

  IdatWriter idat(sink);
  const auto header = ZlibHeader(std::clamp(options.level, 0, 9));
  bool sent = idat.Write(header.data(), header.size());
  if (sent) {
    CompressPart(packer, format, options, !split, &first,
                 [&idat](const std::uint8_t* data, std::size_t size) {
                   return idat.Write(data, size);
                 });
  }
  if (worker.joinable()) {
    worker.join();
  } else if (split && sent && first.ok) {
    compress_second();
  }
  if (!sent || !first.ok) return PngStatus::kSinkFailed;
  uLong adler = first.adler;
  if (split) {
    if (!second.ok) return PngStatus::kOutOfMemory;
    if (!idat.Write(later.data(), later.size())) return PngStatus::kSinkFailed;
    adler = adler32_combine(adler, second.adler, z_off_t(second.length));
  }
  std::uint8_t check[4];
  PutBigEndian(static_cast<std::uint32_t>(adler), check);
  if (!idat.Write(check, 4) || !idat.Flush()) return PngStatus::kSinkFailed;
  return PngStatus::kOk;
}

// Rows packed and filtered for compression: a page's are megabytes, in
// large pages where the system has them.
using RowBuffer = std::vector<std::uint8_t, LargePageAllocator<std::uint8_t>>;

// Writes `height` rows of `n` packed bytes to `out`, each filtered by
// `filter` with its filter type first ((n + 1) bytes a row): a row that
// repeats the row above (`repeats(y)`) takes the row above's bytes, any
// other is packed by `pack(y, row)` first. Row y is packed before
// anything is written at (n + 1) * y.
template <typename Repeats, typename Pack>
void FilterRows(const PngFormat& format, PngFilter filter, std::size_t n,
                int height, std::uint8_t* out, const Repeats& repeats,
                const Pack& pack) {
  RowFilter filterer(filter, format, n);
  std::vector<std::uint8_t> row(n), prev(n, 0);
  for (int y = 0; y < height; ++y) {
    std::uint8_t* at = out + (n + 1) * std::size_t(y);
    const bool repeated = repeats(y);
    if (repeated && filter == PngFilter::kNone) {
      std::memcpy(at, at - (n + 1), n + 1);  // the row above's bytes
      continue;
    }
    if (repeated) {
      std::memcpy(row.data(), prev.data(), n);
    } else {
      pack(y, row.data());
    }
    filterer.Apply(row.data(), prev.data(), at);
    row.swap(prev);
  }
}

// Packs and filters the rows of the picture into `filtered_rows`, one
// after another, each RowBytes() + 1 long (every byte is written).
void FilterAll(const RowPacker& packer, const PngFormat& format,
               PngFilter filter, int height, RowBuffer* filtered_rows) {
  const std::size_t n = packer.RowBytes();
  filtered_rows->resize((n + 1) * std::size_t(height));
  FilterRows(
      format, filter, n, height, filtered_rows->data(),
      [&](int y) { return y > 0 && packer.RepeatsRowAbove(y); },
      [&](int y, std::uint8_t* row) { packer.Pack(y, row); });
}

// The filtered rows of the pictures a thread encodes are kept for the next
// one, up to this size: a page's are some 2 MB, and fresh memory for them
// cost more in page faults than compressing them.
constexpr std::size_t kKeptRowBytes = 32u << 20;

// This thread's buffer of filtered rows (in large pages where there are).
RowBuffer& KeptRows() {
  thread_local RowBuffer kept_rows;
  return kept_rows;
}

// Compresses `filtered`, rows of `stride` bytes (the filter type first),
// by DeflateRows in parts on two threads (RowCompressor), into IDAT chunks;
// then lets go of the buffer if it is larger than is kept. `ahead`, when
// given, has been compressing the rows as they became final.
PngStatus CompressRows(RowBuffer& filtered, std::size_t stride,
                       const PngOptions& options, const ByteSink& sink,
                       RowCompressor* ahead = nullptr) {
  std::optional<RowCompressor> own;
  RowCompressor* compressor =
      ahead != nullptr ? ahead
                       : &own.emplace(filtered.data(), filtered.size(), stride,
                                      options.second_thread);
  CompressedRows data;
  const bool compressed = compressor->Finish(&data);
  own.reset();
  if (filtered.capacity() > kKeptRowBytes) filtered = {};
  if (!compressed) return PngStatus::kOutOfMemory;
  IdatWriter idat(sink);
  const auto header = ZlibHeader(6);
  std::uint8_t check[4];
  PutBigEndian(data.adler, check);
  const bool sent = idat.Write(header.data(), header.size()) &&
                    idat.Write(data.bytes.data(), data.bytes.size()) &&
                    idat.Write(check, 4) && idat.Flush();
  return sent ? PngStatus::kOk : PngStatus::kSinkFailed;
}

// The rows compressed by DeflateRows, in parts on two threads as above.
PngStatus WriteRows(const RgbPixels& pixels, const PngFormat& format,
                    const PngOptions& options, const Survey& survey,
                    const ByteSink& sink) {
  RowPacker packer(pixels, format, &survey.repeats_above);
  RowBuffer& filtered = KeptRows();
  try {
    FilterAll(packer, format, options.filter, pixels.height, &filtered);
  } catch (const std::bad_alloc&) {
    filtered = {};
    return PngStatus::kOutOfMemory;
  }
  return CompressRows(filtered, packer.RowBytes() + 1, options, sink);
}

// ---- Bands ----

// Packs `width` samples (each below 2^depth) into `out`, several to a
// byte for depths under 8, the first in the high bits.
void PackBits(const std::uint8_t* samples, int width, int depth,
              std::uint8_t* out) {
  if (depth == 8) {
    std::memcpy(out, samples, std::size_t(width));
    return;
  }
  int shift = 8 - depth;
  unsigned byte = 0;
  for (int x = 0; x < width; ++x) {
    byte |= unsigned{samples[x]} << shift;
    shift -= depth;
    if (shift < 0) {
      *out++ = static_cast<std::uint8_t>(byte);
      byte = 0;
      shift = 8 - depth;
    }
  }
  if (shift != 8 - depth) *out = static_cast<std::uint8_t>(byte);
}

// Writes the grey level of each of the `width` pixels at `p`, all grey, to
// `levels`.
template <std::size_t N>
void GreyLevels(const std::uint8_t* p, int width, std::uint8_t* levels) {
  for (int x = 0; x < width; ++x) {
    levels[x] = static_cast<std::uint8_t>(ColorAt<N>(p + N * std::size_t(x)));
  }
}

// GreyLevels, and whether all `width` pixels are grey; `levels` is
// written whatever the answer. Used once the survey can learn nothing more
// from greys, so that a row is looked at once instead of twice.
template <std::size_t N>
bool GreyLevelsIfGrey(const std::uint8_t* p, int width, std::uint8_t* levels) {
  bool grey = true;
  for (int x = 0; x < width; ++x) {
    const std::uint32_t c = ColorAt<N>(p + N * std::size_t(x));
    grey = grey && IsGrey(c);
    levels[x] = static_cast<std::uint8_t>(c);
  }
  return grey;
}

#if defined(__SSE2__)
// Four bytes a pixel: sixteen levels (the low bytes of the words) a step.
template <>
void GreyLevels<4>(const std::uint8_t* p, int width, std::uint8_t* levels) {
  const __m128i low = _mm_set1_epi32(0xFF);
  int x = 0;
  for (; x + 16 <= width; x += 16, p += 64) {
    __m128i w[4];
    for (int k = 0; k < 4; ++k) {
      w[k] = _mm_and_si128(
          _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k)), low);
    }
    const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(w[0], w[1]),
                                           _mm_packs_epi32(w[2], w[3]));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(levels + x), bytes);
  }
  for (; x < width; ++x, p += 4) {
    levels[x] = static_cast<std::uint8_t>(ColorAt<4>(p));
  }
}

// Four bytes a pixel: a pixel 0x??RRGGBB is grey when its two low 16-bit
// halves of the colour, RRGG and GGBB, are the same.
template <>
bool GreyLevelsIfGrey<4>(const std::uint8_t* p, int width,
                         std::uint8_t* levels) {
  const __m128i low = _mm_set1_epi32(0xFF);
  const __m128i halves = _mm_set1_epi32(0xFFFF);
  __m128i differ = _mm_setzero_si128();
  int x = 0;
  for (; x + 16 <= width; x += 16, p += 64) {
    __m128i w[4];
    for (int k = 0; k < 4; ++k) {
      const __m128i px =
          _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k));
      differ = _mm_or_si128(
          differ,
          _mm_and_si128(_mm_xor_si128(px, _mm_srli_epi32(px, 8)), halves));
      w[k] = _mm_and_si128(px, low);
    }
    const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(w[0], w[1]),
                                           _mm_packs_epi32(w[2], w[3]));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(levels + x), bytes);
  }
  bool grey = NoChanges(differ);
  for (; x < width; ++x, p += 4) {
    const std::uint32_t c = ColorAt<4>(p);
    grey = grey && IsGrey(c);
    levels[x] = static_cast<std::uint8_t>(c);
  }
  return grey;
}
#endif

// Whether the survey `s` can learn nothing more from grey pixels: all seen
// are grey, more than 16 levels (so a palette is no narrower than 8-bit
// grey), one of them not fitting fewer bits. Only a colour can change the
// form then.
bool GreysSettled(const Survey& s) {
  return s.all_grey && s.table.colors().size() > 16 &&
         GreyDepth(s.grey_levels) == 8;
}

// Notes in `s` the grey levels of the first `height` rows of `levels`
// (rows of `stride` bytes, the filter type first, then `width` levels).
void NoteLevels(const std::uint8_t* levels, std::size_t stride, int width,
                int height, Survey* s) {
  std::array<bool, 256> seen{};
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* row = levels + stride * std::size_t(y) + 1;
    for (int x = 0; x < width; ++x) seen[row[x]] = true;
  }
  for (std::uint32_t v = 0; v < 256; ++v) {
    if (seen[v]) NoteColor(v * 0x010101u, s);
  }
}

// The first pass over the bands: the survey (colours, grey levels, which
// rows repeat the row above) and, while every pixel is grey, row y's
// (width + 1) bytes in `levels` as 8-bit grey rows unfiltered: the filter
// type 0, then each pixel's grey level. True when the levels are there (a
// page of greys, the common case); false when the picture has other
// colours (the survey is then whole up to the 257th colour, if any).
// `levels` holds (width + 1) x height bytes. `*bad_band` is set when a band
// comes back of the wrong size.
// `band_done(rows)` is called once the first `rows` rows are surveyed.
bool SurveyBands(const BandedPixels& pixels, Survey* s, RowBuffer* levels,
                 bool* bad_band, const std::function<void(int)>& band_done) {
  const std::size_t row = std::size_t(pixels.width) * PixelBytes(pixels.layout);
  const std::size_t stride = std::size_t(pixels.width) + 1;
  const bool four = pixels.layout == PixelLayout::kXrgb32;
  s->repeats_above.reserve(std::size_t(pixels.height));
  std::vector<std::uint8_t> last_row;  // of the band before
  bool settled = false;                // GreysSettled(*s)
  for (int y0 = 0; y0 < pixels.height; y0 += pixels.band_rows) {
    const int rows = std::min(pixels.band_rows, pixels.height - y0);
    const std::span<const std::uint8_t> band = pixels.bands->Rows(y0, rows);
    if (band.size() != row * std::size_t(rows)) {
      *bad_band = true;
      return false;
    }
    for (int r = 0; r < rows; ++r) {
      const std::uint8_t* p = band.data() + row * std::size_t(r);
      const std::uint8_t* above =
          r > 0 ? p - row : (y0 > 0 ? last_row.data() : nullptr);
      const bool repeats = above != nullptr && std::memcmp(p, above, row) == 0;
      s->repeats_above.push_back(repeats);
      std::uint8_t* out = levels->data() + stride * std::size_t(y0 + r);
      if (repeats) {
        if (s->all_grey) std::memcpy(out, out - stride, stride);
        continue;
      }
      out[0] = static_cast<std::uint8_t>(PngFilter::kNone);
      if (settled) {
        if (four ? GreyLevelsIfGrey<4>(p, pixels.width, out + 1)
                 : GreyLevelsIfGrey<3>(p, pixels.width, out + 1)) {
          continue;
        }
        // A colour after all: the levels of the rows above, every one of
        // them grey, are noted first, as the survey would have.
        NoteLevels(levels->data(), stride, pixels.width, y0 + r, s);
        settled = false;
      }
      if (four) {
        SurveyRow<4>(p, p + row, s);
      } else {
        SurveyRow<3>(p, p + row, s);
      }
      if (s->too_many_colors && !s->all_grey) return false;
      if (!s->all_grey) continue;  // the levels are of no use now
      if (four) {
        GreyLevels<4>(p, pixels.width, out + 1);
      } else {
        GreyLevels<3>(p, pixels.width, out + 1);
      }
      settled = GreysSettled(*s);
    }
    last_row.assign(band.end() - std::ptrdiff_t(row), band.end());
    band_done(y0 + rows);
  }
  return s->all_grey;
}

// Whether SurveyBands's rows of grey levels are the rows of `format`
// filtered by `filter` as they are: 8-bit grey unfiltered, the usual page.
bool LevelsAreRows(const PngFormat& format, PngFilter filter) {
  return format.color_type == PngColorType::kGrey && format.bit_depth == 8 &&
         filter == PngFilter::kNone;
}

// The second pass for a page of greys: each row's levels become samples of
// `format`, packed and filtered in place of the levels (a packed row is
// never longer than its levels, and a row is read before it is written).
// Where the levels are the rows already (LevelsAreRows), nothing is done.
void FilterGreys(const PngFormat& format, PngFilter filter, int width,
                 const Survey& survey, RowBuffer* rows) {
  if (LevelsAreRows(format, filter)) return;
  const int height = static_cast<int>(survey.repeats_above.size());
  const std::size_t in_stride = std::size_t(width) + 1;
  const std::size_t n =
      (std::size_t(width) * std::size_t(format.bit_depth) + 7) / 8;
  // The sample of each level: of every level in grey, of those seen in a
  // palette (which holds only those; the survey notes every level of a
  // page that takes one).
  const RgbPixels shape{1, 1, {}, PixelLayout::kRgb};
  const RowPacker packer(shape, format);
  const bool grey = format.color_type == PngColorType::kGrey;
  std::array<std::uint8_t, 256> samples{};
  for (int v = 0; v < 256; ++v) {
    if (grey || survey.grey_levels[std::size_t(v)]) {
      samples[std::size_t(v)] = packer.Sample(std::uint32_t(v) * 0x010101u);
    }
  }
  std::vector<std::uint8_t> mapped(static_cast<std::size_t>(width));
  FilterRows(
      format, filter, n, height, rows->data(),
      [&](int y) { return bool(survey.repeats_above[std::size_t(y)]); },
      [&](int y, std::uint8_t* row) {
        const std::uint8_t* in = rows->data() + in_stride * std::size_t(y) + 1;
        for (int x = 0; x < width; ++x) {
          mapped[std::size_t(x)] = samples[in[x]];
        }
        PackBits(mapped.data(), width, format.bit_depth, row);
      });
  rows->resize((n + 1) * std::size_t(height));
}

// The second pass for a picture with colours: the bands again, packed to
// `format` (a palette or RGB) and filtered.
bool FilterBands(const BandedPixels& pixels, const PngFormat& format,
                 PngFilter filter, RowBuffer* rows) {
  const std::size_t row = std::size_t(pixels.width) * PixelBytes(pixels.layout);
  const RgbPixels shape{pixels.width, pixels.height, {}, pixels.layout};
  const RowPacker packer(shape, format);
  const std::size_t n = packer.RowBytes();
  RowFilter filterer(filter, format, n);
  rows->resize((n + 1) * std::size_t(pixels.height));
  std::vector<std::uint8_t> packed(n), prev(n, 0);
  for (int y0 = 0; y0 < pixels.height; y0 += pixels.band_rows) {
    const int count = std::min(pixels.band_rows, pixels.height - y0);
    const std::span<const std::uint8_t> band = pixels.bands->Rows(y0, count);
    if (band.size() != row * std::size_t(count)) return false;
    for (int r = 0; r < count; ++r) {
      packer.PackRow(band.data() + row * std::size_t(r), packed.data());
      filterer.Apply(packed.data(), prev.data(),
                     rows->data() + (n + 1) * std::size_t(y0 + r));
      packed.swap(prev);
    }
  }
  return true;
}

bool WellFormed(const BandedPixels& pixels) {
  return pixels.width > 0 && pixels.height > 0 && pixels.width <= kMaxPngSide &&
         pixels.height <= kMaxPngSide && pixels.band_rows > 0 &&
         pixels.bands != nullptr;
}

}  // namespace

PngFormat ChoosePngFormat(const RgbPixels& pixels) {
  auto survey = std::make_unique<Survey>();
  SurveyPixels(pixels, survey.get());
  return FormatFromSurvey(*survey);
}

PngStatus EncodePng(const RgbPixels& pixels, const ByteSink& sink,
                    const PngOptions& options) {
  if (!WellFormed(pixels)) return PngStatus::kBadPicture;
  auto survey = std::make_unique<Survey>();
  SurveyPixels(pixels, survey.get());
  const PngFormat format = FormatFromSurvey(*survey);
  if (!WriteHeader(pixels, format, sink)) return PngStatus::kSinkFailed;
  const PngStatus status =
      options.compressor == PngCompressor::kRows
          ? WriteRows(pixels, format, options, *survey, sink)
          : WritePixels(pixels, format, options, sink);
  if (status != PngStatus::kOk) return status;
  Chunk iend("IEND", 0);
  return iend.Send(0, sink) ? PngStatus::kOk : PngStatus::kSinkFailed;
}

PngStatus EncodePngBands(const BandedPixels& pixels, const ByteSink& sink,
                         const PngOptions& options) {
  if (!WellFormed(pixels)) return PngStatus::kBadPicture;
  auto survey = std::make_unique<Survey>();
  RowBuffer& rows = KeptRows();
  // While the picture is a page of greys whose form is 8-bit grey already
  // (more than 16 levels, none of them fitting fewer bits: more greys
  // cannot change that), its rows are final as the bands pass unless a
  // colour comes later: they are compressed beside the drawing of the
  // rest, by a compressor whose thread is started before the first band,
  // so that it is ready when the first rows are.
  std::optional<RowCompressor> ahead;
  const std::size_t levels_stride = std::size_t(pixels.width) + 1;
  const std::size_t levels_total = levels_stride * std::size_t(pixels.height);
  const auto band_done = [&](int surveyed) {
    if (ahead && survey->all_grey &&
        LevelsAreRows(FormatFromSurvey(*survey), options.filter)) {
      ahead->Ready(std::size_t(surveyed) * levels_stride);
    }
  };
  try {
    rows.resize(levels_total);
    if (options.compressor == PngCompressor::kRows && options.second_thread &&
        RowParts(levels_total, levels_stride).size() > 1) {
      ahead.emplace(rows.data(), levels_total, levels_stride, true);
    }
    bool bad_band = false;
    const bool greys =
        SurveyBands(pixels, survey.get(), &rows, &bad_band, band_done);
    if (bad_band) return PngStatus::kBadPicture;
    const PngFormat format = FormatFromSurvey(*survey);
    const RgbPixels shape{pixels.width, pixels.height, {}, pixels.layout};
    if (!greys || !LevelsAreRows(format, options.filter)) ahead.reset();
    if (!WriteHeader(shape, format, sink)) return PngStatus::kSinkFailed;
    if (greys) {
      FilterGreys(format, options.filter, pixels.width, *survey, &rows);
    } else if (!FilterBands(pixels, format, options.filter, &rows)) {
      return PngStatus::kBadPicture;
    }
  } catch (const std::bad_alloc&) {
    ahead.reset();
    rows = {};
    return PngStatus::kOutOfMemory;
  }
  const std::size_t stride = rows.size() / std::size_t(pixels.height);
  const PngStatus status =
      CompressRows(rows, stride, options, sink, ahead ? &*ahead : nullptr);
  if (status != PngStatus::kOk) return status;
  Chunk iend("IEND", 0);
  return iend.Send(0, sink) ? PngStatus::kOk : PngStatus::kSinkFailed;
}

PngStatus EncodePngToString(const RgbPixels& pixels, std::string* out,
                            const PngOptions& options) {
  out->clear();
  return EncodePng(
      pixels,
      [out](std::string_view data) {
        out->append(data);
        return true;
      },
      options);
}

}  // namespace vellaro::render

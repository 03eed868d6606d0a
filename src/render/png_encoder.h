// PNG encoder: a picture of RGB pixels to the smallest lossless PNG file
// that holds it.
//
// The encoder first looks at every pixel and picks the narrowest form that
// keeps each one exactly:
//   - greyscale of 1, 2, 4 or 8 bits when every pixel is grey and each grey
//     level fits the depth (1 bit: black and white; 2 bits: multiples of 85;
//     4 bits: multiples of 17);
//   - otherwise a palette of 1, 2, 4 or 8 bits for at most 2, 4, 16 or 256
//     colours (a grey page takes a palette too when that is narrower);
//   - otherwise 8-bit RGB.
// There is never an alpha channel. The file is IHDR, PLTE for a palette,
// IDAT chunks and IEND, each with its CRC; nothing else (no time, no text),
// so the same pixels always give the same bytes.
//
// The rows are packed and filtered into one buffer (a byte a pixel for a
// page of greys, at most three for RGB) and compressed by the encoder's
// own deflate (render/png_deflate.h) to the caller's sink in IDAT chunks of
// at most 64 KiB. A picture of 256 KiB or more is compressed in two halves
// at once, the second on a thread of its own; matches of the second half
// reach back into the first, the halves join into one stream, and where
// the split falls depends on the picture alone, so the bytes do not depend
// on the machine.
//
// Report pages are mostly white paper with antialiased text and ruled
// lines, and their redundancy is vertical: a row repeats much of the row
// above. Measured on the demo's pages at 1588 x 2214 (8-bit grey, zlib
// level 6): page 1 unfiltered 56.2 KB, with PNG's "up" filter 62.2 KB,
// "paeth" 62.3 KB, the per-row adaptive choice 58.5 KB; so rows go
// unfiltered. zlib finds the row above only when its match search walks
// back past every position of the white runs in between, about one row's
// width of candidates (PngOptions::deep_search, for PngCompressor::kZlib):
// the 12 pages then average 54.8 KB at 1588 x 2214 and 15.1 KB at 794 x
// 1107. The encoder's own compressor looks at the row above directly: 54.7
// and 15.1 KB, in a quarter of the time. Pages with large photographs may
// do better with PngFilter::kAdaptive.

#ifndef VELLARO_RENDER_PNG_ENCODER_H_
#define VELLARO_RENDER_PNG_ENCODER_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vellaro::render {

// Receives the output in order, one block at a time; returns false to stop
// the writer (a failed write), which then reports kSinkFailed.
using ByteSink = std::function<bool(std::string_view)>;

// How the pixels of a picture lie in memory.
enum class PixelLayout : std::uint8_t {
  // 3 bytes a pixel: red, green, blue.
  kRgb,
  // 4 bytes a pixel: a 32-bit word in the machine's byte order holding
  // 0xRRGGBB in its low 24 bits; its top byte means nothing. The drawing
  // library's own layout, so a drawn page is encoded where it was drawn,
  // without first being packed to 3 bytes a pixel.
  kXrgb32,
};

// The bytes of one pixel in `layout`.
constexpr std::size_t PixelBytes(PixelLayout layout) {
  return layout == PixelLayout::kXrgb32 ? 4 : 3;
}

// A picture to encode: `width` x `height` pixels in `layout`, rows
// top-down with no padding between them.
struct RgbPixels {
  int width = 0;
  int height = 0;
  std::span<const std::uint8_t> rgb;
  PixelLayout layout = PixelLayout::kRgb;
};

enum class PngColorType : std::uint8_t {
  kGrey = 0,
  kRgb = 2,
  kPalette = 3,
};

// The form a picture is stored in: PNG's colour type and bit depth, and
// for a palette its colours (0xRRGGBB, in index order).
struct PngFormat {
  PngColorType color_type = PngColorType::kRgb;
  int bit_depth = 8;
  std::vector<std::uint32_t> palette;
};

// How each row is filtered before compression.
enum class PngFilter : std::uint8_t {
  kNone = 0,
  kSub = 1,
  kUp = 2,
  kAverage = 3,
  kPaeth = 4,
  // Per row, the filter whose output has the smallest sum of absolute
  // values (the classic heuristic).
  kAdaptive = 5,
};

// What compresses the filtered rows.
enum class PngCompressor : std::uint8_t {
  // The encoder's own deflate, which looks for matches where a page has
  // them (render/png_deflate.h): the default.
  kRows,
  // zlib at PngOptions::level.
  kZlib,
};

struct PngOptions {
  // zlib's level, 0 (store) to 9 (smallest, slowest), for kZlib.
  int level = 6;
  PngFilter filter = PngFilter::kNone;
  // kZlib: search matches as far back as the row above (see above); false
  // keeps the level's own search depth, faster and some 7-10% larger on
  // pages.
  bool deep_search = true;
  PngCompressor compressor = PngCompressor::kRows;
  // Compresses a large picture with a second thread beside the caller's.
  // The encoder's own compressor (kRows) then cuts it in parts of some 256
  // KiB; without, it takes the picture in one part, a little smaller and
  // sooner done on one thread. zlib (kZlib) halves a large picture either
  // way and only moves the second half to the thread (the same bytes). A
  // caller that already encodes several pictures at once turns it off: the
  // thread would only compete with its own.
  bool second_thread = true;
};

enum class PngStatus : std::uint8_t {
  kOk = 0,
  // The size is not positive, exceeds kMaxPngSide, or the pixel span does
  // not hold width x height pixels of its layout.
  kBadPicture,
  kSinkFailed,   // the sink returned false
  kOutOfMemory,  // zlib could not get its state
};

// PixelBands: a picture handed over a band of rows at a time (a page drawn
// band by band), so that the whole of it is never held: a page at 1588 x
// 2214 is 14 MB drawn whole, and fresh memory of that size cost the
// process more than drawing and compressing the page.
class PixelBands {
 public:
  virtual ~PixelBands() = default;

  // The rows [first, first + count) of the picture, in its layout, rows
  // top-down without padding; valid until the next call. The encoder asks
  // for the bands in order from the top, and asks for the picture a second
  // time only when it has colours other than greys.
  virtual std::span<const std::uint8_t> Rows(int first, int count) = 0;
};

// A picture as bands: its size and layout, and the rows asked for at once
// (the last band may be shorter).
struct BandedPixels {
  int width = 0;
  int height = 0;
  PixelLayout layout = PixelLayout::kRgb;
  int band_rows = 0;
  PixelBands* bands = nullptr;
};

// The largest width or height the encoder takes.
inline constexpr int kMaxPngSide = 1 << 16;

// The narrowest lossless form for `pixels` (which must be well formed).
// A palette lists its colours darkest first, so that the indices of a
// page's grey ramps run in order.
[[nodiscard]] PngFormat ChoosePngFormat(const RgbPixels& pixels);

// Writes `pixels` as a complete PNG file to `sink`. On kSinkFailed the sink
// has had part of the file; the caller discards it.
[[nodiscard]] PngStatus EncodePng(const RgbPixels& pixels, const ByteSink& sink,
                                  const PngOptions& options = {});

// EncodePngBands: the PNG file EncodePng writes for the same pixels, byte
// for byte, from a picture handed over in bands. Memory holds the packed
// rows and one band. A page of greys (the usual report page) is surveyed
// and its grey levels kept as the bands pass, so its bands are asked for
// once; a picture with other colours is surveyed first and packed from its
// bands the second time. Once the greys seen settle the form (8-bit grey),
// rows of greys are only checked to be grey and their levels kept; the
// levels tell the survey what it passed over should a colour come after
// all. kBadPicture also when a band comes back of the wrong size.
[[nodiscard]] PngStatus EncodePngBands(const BandedPixels& pixels,
                                       const ByteSink& sink,
                                       const PngOptions& options = {});

// The same into a string (for tests and small pictures).
[[nodiscard]] PngStatus EncodePngToString(const RgbPixels& pixels,
                                          std::string* out,
                                          const PngOptions& options = {});

}  // namespace vellaro::render

#endif  // VELLARO_RENDER_PNG_ENCODER_H_

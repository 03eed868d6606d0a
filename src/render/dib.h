// Bitmaps of a metafile (device-independent bitmaps and the older
// device-dependent ones) decoded to cairo image surfaces.

#ifndef VELLARO_RENDER_DIB_H_
#define VELLARO_RENDER_DIB_H_

#include <cairo.h>

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace vellaro::render {

// A cairo surface that destroys itself.
using SurfacePtr = std::shared_ptr<cairo_surface_t>;

// A colour as the format stores it: 0x00BBGGRR.
using ColorRef = std::uint32_t;

// DibResult: a decoded bitmap, or null with the reason. `malformed` tells a
// bitmap that breaks the format or a limit (which ends the page) from one
// this renderer merely does not decode (which is skipped).
struct DibResult {
  SurfacePtr surface;
  std::string why;
  bool malformed = false;
  bool bottom_up = false;  // the rows were stored bottom row first
};

// DecodeDib: a bitmap info header (the 40-byte one or the 12-byte core
// one), its colour table and the pixels, 1, 4, 8, 16, 24 or 32 bits a pixel,
// bottom-up or top-down, uncompressed (or 16 and 32 bits with bit fields,
// or 8 and 4 bits run-length coded).
// With `palette_indices` the colour table holds 16-bit indices into
// `palette`. The picture is an RGB24 surface, rows top-down. Malformed: a
// size over kMaxBitmapPixels, a header or pixels the bytes do not hold.
// Skipped: other compressions (JPEG, PNG), unusual depths.
DibResult DecodeDib(std::span<const std::uint8_t> dib, bool palette_indices,
                    const std::vector<ColorRef>& palette);

// DecodeBitmap16: the older device-dependent bitmap (type, width, height,
// bytes a row, planes, bits a pixel, then the pixels, top-down). 1-bit
// pixels take `background` for 1 and `foreground` for 0; 8-bit ones are
// grey levels; 24 and 32-bit ones are blue, green, red.
DibResult DecodeBitmap16(std::span<const std::uint8_t> bitmap,
                         ColorRef foreground, ColorRef background);

}  // namespace vellaro::render

#endif  // VELLARO_RENDER_DIB_H_

/*
 * Turns bitmap bytes from metafile records into cairo RGB24 surfaces. DecodeDib reads a
 * device-independent bitmap's header (12-byte core or 40-byte-plus info), its optional masks and
 * its colour table, then passes the pixel bytes to Fill. Run-length coded pixels first go through
 * ExpandRle, which yields one index byte per pixel. DecodeBitmap16 reads the older bitmap form,
 * whose 1-bit colours are the given foreground and background. Fill decodes every pixel with
 * ReadPixel and writes the rows top to bottom.
 */
#include "render/dib.h"

#include <algorithm>

#include "render/render.h"

namespace vellaro::render {
namespace {

// Compression values come from offset 16 of an info header; a core header has no such field and
// counts as kBiRgb.
constexpr std::uint32_t kBiRgb = 0;
constexpr std::uint32_t kBiRle8 = 1;
constexpr std::uint32_t kBiRle4 = 2;
constexpr std::uint32_t kBiBitfields = 3;

std::uint32_t Get16(std::span<const std::uint8_t> b, std::size_t at) {
  return b[at] | static_cast<std::uint32_t>(b[at + 1]) << 8;
}
std::uint32_t Get32(std::span<const std::uint8_t> b, std::size_t at) {
  return Get16(b, at) | Get16(b, at + 2) << 16;
}

// 0x00RRGGBB as cairo's RGB24 wants it, from a colour reference.
std::uint32_t Pixel(ColorRef c) {
  // Swaps the low and high bytes: the colour reference 0x0000FF becomes 0xFF0000.
  return (c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF);
}

// The shape of a bitmap's pixels.
struct Layout {
  int width = 0;
  int height = 0;  // rows; always positive
  bool top_down = false;
  int bits = 0;
  std::size_t stride = 0;
  // The default 5-5-5 masks serve 16-bit pixels without bitfields; 32-bit pixels get 8-8-8 masks
  // instead.
  std::uint32_t masks[3] = {0x7C00, 0x03E0, 0x001F};
};

SurfacePtr NewSurface(int width, int height) {
  cairo_surface_t* s =
      cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
  // On failure cairo hands back an error surface rather than null, and that surface still has to
  // be destroyed.
  if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(s);
    return nullptr;
  }
  return SurfacePtr(s, cairo_surface_destroy);
}

// A channel value of `pixel` under `mask`, scaled to 0..255.
std::uint32_t Channel(std::uint32_t pixel, std::uint32_t mask) {
  if (mask == 0) return 0;
  // The loop ends because `mask` is nonzero. For example, mask 0x7C00 gives shift 10 and max 31,
  // so a field of 31 becomes 255 and a field of 16 becomes 131.
  int shift = 0;
  while (!(mask >> shift & 1)) ++shift;
  const std::uint32_t max = mask >> shift;
  return ((pixel & mask) >> shift) * 255 / max;
}

std::uint32_t ReadPixel(const std::uint8_t* row, int x, const Layout& l,
                        const std::vector<std::uint32_t>& colors) {
  switch (l.bits) {
    case 1:
    case 4:
    case 8: {
      // The leftmost pixel sits in the high bits. At 4 bits, x 0 uses shift 4 (the high nibble)
      // and x 1 uses shift 0.
      const int per_byte = 8 / l.bits;
      const std::uint8_t byte = row[x / per_byte];
      const int shift = 8 - l.bits * (x % per_byte + 1);
      const std::size_t index = (byte >> shift) & ((1u << l.bits) - 1);
      // An index past the colour table reads as black.
      return index < colors.size() ? colors[index] : 0;
    }
    case 16:
    case 32: {
      // The top byte is widened first, so that shifting it by 24 stays within unsigned arithmetic.
      const std::uint32_t v =
          l.bits == 16
              ? row[2 * x] | row[2 * x + 1] << 8
              : row[4 * x] | row[4 * x + 1] << 8 | row[4 * x + 2] << 16 |
                    static_cast<std::uint32_t>(row[4 * x + 3]) << 24;
      return Channel(v, l.masks[0]) << 16 | Channel(v, l.masks[1]) << 8 |
             Channel(v, l.masks[2]);
    }
    default:  // 24
      // Pixels are stored blue, green, red.
      return static_cast<std::uint32_t>(row[3 * x + 2]) << 16 |
             row[3 * x + 1] << 8 | row[3 * x];
  }
}

// Malformed marks bytes that contradict themselves; Skipped marks forms that are valid but not
// drawn.
DibResult Malformed(std::string why) { return {nullptr, std::move(why), true}; }
DibResult Skipped(std::string why) { return {nullptr, std::move(why), false}; }

DibResult Fill(std::span<const std::uint8_t> bits, const Layout& l,
               const std::vector<std::uint32_t>& colors) {
  // The division avoids multiplying stride by height. For example, stride 8 and height 2 need 16
  // bytes, and 15 fail. The stride is never zero here.
  if (bits.size() / l.stride < static_cast<std::size_t>(l.height)) {
    return Malformed("bitmap pixels run past the record");
  }
  SurfacePtr s = NewSurface(l.width, l.height);
  if (!s) return Malformed("no memory for the bitmap");
  // Flush before writing the data directly, and mark dirty afterwards so that cairo sees the new
  // pixels.
  cairo_surface_flush(s.get());
  unsigned char* data = cairo_image_surface_get_data(s.get());
  const int out_stride = cairo_image_surface_get_stride(s.get());
  for (int y = 0; y < l.height; ++y) {
    // For bottom-up sources, output row 0 reads the last stored row.
    const int src_row = l.top_down ? y : l.height - 1 - y;
    const std::uint8_t* row = bits.data() + src_row * l.stride;
    auto* out = reinterpret_cast<std::uint32_t*>(data + y * out_stride);
    for (int x = 0; x < l.width; ++x) out[x] = ReadPixel(row, x, l, colors);
  }
  cairo_surface_mark_dirty(s.get());
  // The fourth field reports whether the source rows were stored bottom-up.
  return {s, "", false, !l.top_down};
}

// An empty string when the size is within bounds, else why not.
std::string CheckSize(Layout* l) {
  if (l->width <= 0 || l->height <= 0) return "bitmap of no size";
  // The product is taken in 64 bits so that it cannot overflow int.
  if (static_cast<std::int64_t>(l->width) * l->height > kMaxBitmapPixels) {
    return "bitmap of " + std::to_string(l->width) + " x " +
           std::to_string(l->height) + " pixels exceeds the limit";
  }
  // Rows are padded to 32 bits: 2 pixels at 24 bits are 48 bits, which round up to 8 bytes.
  l->stride = (static_cast<std::size_t>(l->width) * l->bits + 31) / 32 * 4;
  return "";
}

// Expands run-length coded pixels (8 or 4 bits) to one byte a pixel, rows
// bottom-up as they are coded; pixels the code skips stay index 0. Every
// run is cut to the row and every read checked against the bytes.
std::vector<std::uint8_t> ExpandRle(std::span<const std::uint8_t> in, int width,
                                    int height, bool four_bit) {
  const auto w = static_cast<std::size_t>(width);
  std::vector<std::uint8_t> out(w * static_cast<std::size_t>(height), 0);
  std::size_t x = 0, y = 0, i = 0;
  auto put = [&](std::uint8_t index) {
    // Pixels outside the bitmap are dropped, but x still advances.
    if (x < w && y < static_cast<std::size_t>(height)) out[y * w + x] = index;
    ++x;
  };
  while (i + 1 < in.size() && y < static_cast<std::size_t>(height)) {
    const std::uint8_t count = in[i], value = in[i + 1];
    i += 2;
    if (count > 0) {  // a run of one value (or two alternating nibbles)
      for (int k = 0; k < count && x < w; ++k) {
        // In 4-bit code, a run alternates the high and low nibbles: count 3 with value 0x23 gives
        // 2, 3, 2.
        put(four_bit ? (k % 2 ? value & 0x0F : value >> 4) : value);
      }
    } else if (value == 0) {  // end of row
      x = 0, ++y;
    } else if (value == 1) {  // end of bitmap
      break;
    } else if (value == 2) {  // move right and up
      if (i + 1 >= in.size()) break;
      // Deltas only ever move right and up, because rows are coded bottom-up.
      x += in[i], y += in[i + 1];
      i += 2;
    } else {  // `value` pixels as they are, padded to a 16-bit word
      const std::size_t bytes = four_bit ? (value + 1u) / 2 : value;
      if (in.size() - i < bytes) break;
      for (int k = 0; k < value; ++k) {
        const std::uint8_t b = in[i + (four_bit ? k / 2 : k)];
        put(four_bit ? (k % 2 ? b & 0x0F : b >> 4) : b);
      }
      // The input index is padded to an even count: 3 bytes at 8 bits advance it by 4.
      i += (bytes + 1) / 2 * 2;
    }
  }
  return out;
}

}  // namespace

DibResult DecodeDib(std::span<const std::uint8_t> dib, bool palette_indices,
                    const std::vector<ColorRef>& palette) {
  // 12 bytes is the size of a core header, the smallest form accepted.
  if (dib.size() < 12) {
    return Malformed("bitmap header runs past the record");
  }
  const std::uint32_t header = Get32(dib, 0);
  const bool core = header == 12;
  // An info header must be at least 40 bytes and fit in the record, which covers the reads up to
  // offset 36.
  if (!core && (header < 40 || header > dib.size())) {
    return Malformed("bitmap header size " + std::to_string(header) +
                     " is not valid");
  }
  Layout l;
  std::int64_t height;
  std::uint32_t compression = kBiRgb, used = 0;
  if (core) {
    l.width = static_cast<int>(Get16(dib, 4));
    // The core height is unsigned, so core bitmaps are never top-down.
    height = Get16(dib, 6);
    l.bits = static_cast<int>(Get16(dib, 10));
  } else {
    l.width = static_cast<std::int32_t>(Get32(dib, 4));
    height = static_cast<std::int32_t>(Get32(dib, 8));
    l.bits = static_cast<int>(Get16(dib, 14));
    compression = Get32(dib, 16);
    used = Get32(dib, 32);
  }
  l.top_down = height < 0;
  // Heights beyond 2^30 either way become 0, and CheckSize then rejects them as having no size.
  if (height < -(std::int64_t{1} << 30) || height > (std::int64_t{1} << 30)) {
    height = 0;
  }
  l.height = static_cast<int>(height < 0 ? -height : height);
  const bool bitfields =
      compression == kBiBitfields && (l.bits == 16 || l.bits == 32);
  const bool rle = (compression == kBiRle8 && l.bits == 8) ||
                   (compression == kBiRle4 && l.bits == 4);
  // An unknown compression value, or RLE8 or RLE4 at the wrong depth, is skipped rather than
  // treated as malformed.
  if (compression != kBiRgb && !bitfields && !rle) {
    return Skipped("compressed bitmaps are not drawn");
  }
  if (l.bits != 1 && l.bits != 4 && l.bits != 8 && l.bits != 16 &&
      l.bits != 24 && l.bits != 32) {
    return Skipped("bitmaps of " + std::to_string(l.bits) +
                   " bits a pixel are not drawn");
  }
  if (std::string why = CheckSize(&l); !why.empty()) return Malformed(why);
  std::size_t at = header;
  if (l.bits == 32 && !bitfields) {
    l.masks[0] = 0xFF0000, l.masks[1] = 0xFF00, l.masks[2] = 0xFF;
  }
  if (bitfields) {
    if (dib.size() < at + 12) {
      return Malformed("bitmap masks run past the record");
    }
    for (int i = 0; i < 3; ++i) l.masks[i] = Get32(dib, at + 4 * i);
    at += 12;
  }
  std::vector<std::uint32_t> colors;
  if (l.bits <= 8) {
    // The table holds `used` entries when that is nonzero and below 2^bits, otherwise the full
    // 2^bits: 8 bits with used 4 gives 4, and with used 0 gives 256.
    const std::size_t count =
        used != 0 && used < (1u << l.bits) ? used : (1u << l.bits);
    // Palette-index entries are 16-bit words; core entries are 3 bytes and info entries 4 bytes.
    const std::size_t entry = palette_indices ? 2 : core ? 3 : 4;
    if (dib.size() < at || (dib.size() - at) / entry < count) {
      return Malformed("bitmap colour table runs past the record");
    }
    for (std::size_t i = 0; i < count; ++i, at += entry) {
      if (palette_indices) {
        const std::size_t index = Get16(dib, at);
        // An index past the palette reads as black.
        colors.push_back(index < palette.size() ? Pixel(palette[index]) : 0);
      } else {
        colors.push_back(static_cast<std::uint32_t>(dib[at + 2]) << 16 |
                         dib[at + 1] << 8 | dib[at]);
      }
    }
  }
  std::span<const std::uint8_t> pixels = dib.subspan(std::min(at, dib.size()));
  if (!rle) return Fill(pixels, l, colors);
  const std::vector<std::uint8_t> expanded =
      ExpandRle(pixels, l.width, l.height, l.bits == 4);
  // The expanded buffer holds one unpadded byte per pixel, with rows bottom-up as they were coded.
  l.bits = 8;
  l.stride = static_cast<std::size_t>(l.width);
  l.top_down = false;
  return Fill(expanded, l, colors);
}

DibResult DecodeBitmap16(std::span<const std::uint8_t> bitmap,
                         ColorRef foreground, ColorRef background) {
  if (bitmap.size() < 10) {
    return Malformed("bitmap header runs past the record");
  }
  Layout l;
  l.width = static_cast<std::int16_t>(Get16(bitmap, 2));
  l.height = static_cast<std::int16_t>(Get16(bitmap, 4));
  l.top_down = true;
  // The two bytes at offsets 8 and 9 multiply to the bits per pixel, with the first counted as at
  // least 1.
  l.bits = bitmap[9] * std::max<int>(1, bitmap[8]);
  if (l.bits != 1 && l.bits != 8 && l.bits != 24 && l.bits != 32) {
    return Skipped("bitmaps of " + std::to_string(l.bits) +
                   " bits a pixel are not drawn");
  }
  if (std::string why = CheckSize(&l); !why.empty()) return Malformed(why);
  // Rows of this bitmap are padded to 16 bits, not 32.
  l.stride = (static_cast<std::size_t>(l.width) * l.bits + 15) / 16 * 2;
  l.masks[0] = 0xFF0000, l.masks[1] = 0xFF00, l.masks[2] = 0xFF;
  std::vector<std::uint32_t> colors;
  if (l.bits == 1) {
    // A 0 bit draws the foreground and a 1 bit the background.
    colors = {Pixel(foreground), Pixel(background)};
  } else if (l.bits == 8) {
    // At 8 bits each index is a grey level: 200 becomes 0xC8C8C8.
    for (std::uint32_t g = 0; g < 256; ++g) {
      colors.push_back(g << 16 | g << 8 | g);
    }
  }
  // The pixels follow the 10-byte header.
  return Fill(bitmap.subspan(10), l, colors);
}

}  // namespace vellaro::render

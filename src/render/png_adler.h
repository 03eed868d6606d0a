// The check value that ends a zlib stream, computed fast: a page's filtered
// rows are some 2 MB, and zlib's own loop took a tenth of its encoding.

#ifndef VELLARO_RENDER_PNG_ADLER_H_
#define VELLARO_RENDER_PNG_ADLER_H_

#include <cstddef>
#include <cstdint>

namespace vellaro::render {

// Adler32: the Adler-32 value of `size` bytes at `data` continued from
// `adler` (1 for none yet), as zlib's adler32() gives it. Uses the
// processor's 256- or 128-bit integer instructions where it has them
// (chosen at run time), plain code elsewhere.
std::uint32_t Adler32(std::uint32_t adler, const std::uint8_t* data,
                      std::size_t size);

}  // namespace vellaro::render

#endif  // VELLARO_RENDER_PNG_ADLER_H_

// Text bytes of a metafile to Unicode, by the character set of the font
// that draws them.

#ifndef VELLARO_RENDER_CODE_PAGES_H_
#define VELLARO_RENDER_CODE_PAGES_H_

#include <cstdint>
#include <span>
#include <string>

namespace vellaro::render {

// DecodeText: `bytes` in the code page of font character set `charset`,
// as UTF-8, one character per byte. ANSI and default text (and the
// character sets of the multi-byte code pages, which this renderer does not
// decode) is read as Windows-1252; the symbol set keeps the byte as its
// code point; the Central European, Cyrillic, Greek, Turkish, Hebrew,
// Arabic, Baltic, Vietnamese, Thai and OEM sets their own code pages.
std::string DecodeText(std::span<const std::uint8_t> bytes, int charset);

// CodePointOf: the Unicode code point of one byte in `charset`.
std::uint32_t CodePointOf(std::uint8_t byte, int charset);

}  // namespace vellaro::render

#endif  // VELLARO_RENDER_CODE_PAGES_H_

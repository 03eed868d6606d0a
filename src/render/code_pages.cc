#include "render/code_pages.h"

#include <algorithm>
#include <iterator>

namespace vellaro::render {
namespace {

#include "render/code_page_tables.inc"

struct CharsetPage {
  int charset;
  const std::uint16_t* upper;  // code points of bytes 0x80..0xFF
};

constexpr CharsetPage kPages[] = {
    {0, kCp1252},    // ANSI
    {1, kCp1252},    // default
    {161, kCp1253},  // Greek
    {162, kCp1254},  // Turkish
    {163, kCp1258},  // Vietnamese
    {177, kCp1255},  // Hebrew
    {178, kCp1256},  // Arabic
    {186, kCp1257},  // Baltic
    {204, kCp1251},  // Cyrillic
    {222, kCp874},   // Thai
    {238, kCp1250},  // Central European
    {255, kCp437},   // OEM
};

constexpr int kSymbolCharset = 2;

void AppendUtf8(std::uint32_t cp, std::string* out) {
  if (cp < 0x80) {
    out->push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out->push_back(static_cast<char>(0xC0 | cp >> 6));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out->push_back(static_cast<char>(0xE0 | cp >> 12));
    out->push_back(static_cast<char>(0x80 | (cp >> 6 & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

}  // namespace

std::uint32_t CodePointOf(std::uint8_t byte, int charset) {
  if (byte < 0x80 || charset == kSymbolCharset) return byte;
  auto it =
      std::find_if(std::begin(kPages), std::end(kPages),
                   [&](const CharsetPage& p) { return p.charset == charset; });
  const std::uint16_t* upper = it != std::end(kPages) ? it->upper : kCp1252;
  return upper[byte - 0x80];
}

std::string DecodeText(std::span<const std::uint8_t> bytes, int charset) {
  std::string out;
  out.reserve(bytes.size() * 2);
  for (std::uint8_t b : bytes) {
    // A zero byte would end the text for cairo; it draws nothing anyway.
    AppendUtf8(b == 0 ? 0x20 : CodePointOf(b, charset), &out);
  }
  return out;
}

}  // namespace vellaro::render

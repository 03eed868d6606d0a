#include "mail/mime_parameter.h"

#include <algorithm>
#include <cstddef>

#include "base/line_writer.h"
#include "base/text.h"

namespace vellaro {
namespace {

constexpr std::size_t kOneLineWidth = LineWriter::kRecordWidth;
constexpr std::size_t kSectionWidth = 78;  // mail's recommended line length
constexpr std::string_view kIndent = "    ";
constexpr std::string_view kCharsetNoLanguage = "utf-8''";
constexpr char kHexDigits[] = "0123456789ABCDEF";

// The code points of the Windows-1252 bytes 0x80..0x9F; every other byte is
// its own code point. 0x81, 0x8D, 0x8F, 0x90 and 0x9D are undefined in the
// code page and keep their value.
constexpr char32_t kCodePoints80To9F[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

bool IsPrintableAscii(char c) { return c >= 0x20 && c <= 0x7E; }

// The characters an extended value carries as they are (RFC 5987's
// attr-char, the safe part of RFC 2231's): letters, digits, !#$&+-.^_`|~.
bool IsPlainValueChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
         (c >= '0' && c <= '9') ||
         std::string_view("!#$&+-.^_`|~").find(c) != std::string_view::npos;
}

// Appends `c` as a quoted string holds it.
void AppendQuoted(char c, std::string& out) {
  if (c == '"' || c == '\\') out += '\\';
  out += c;
}

// Appends the Windows-1252 byte `c` as an extended value holds it: its
// UTF-8 bytes, percent-encoded unless plain.
void AppendExtended(char c, std::string& out) {
  if (IsPlainValueChar(c)) {
    out += c;
    return;
  }
  const auto byte = static_cast<unsigned char>(c);
  const char32_t code_point =
      byte >= 0x80 && byte <= 0x9F ? kCodePoints80To9F[byte - 0x80] : byte;
  unsigned char utf8[3];
  std::size_t n = 0;
  if (code_point < 0x80) {
    utf8[n++] = static_cast<unsigned char>(code_point);
  } else if (code_point < 0x800) {
    utf8[n++] = static_cast<unsigned char>(0xC0 | (code_point >> 6));
    utf8[n++] = static_cast<unsigned char>(0x80 | (code_point & 0x3F));
  } else {
    utf8[n++] = static_cast<unsigned char>(0xE0 | (code_point >> 12));
    utf8[n++] = static_cast<unsigned char>(0x80 | ((code_point >> 6) & 0x3F));
    utf8[n++] = static_cast<unsigned char>(0x80 | (code_point & 0x3F));
  }
  for (std::size_t i = 0; i < n; ++i) {
    out += '%';
    out += kHexDigits[utf8[i] >> 4];
    out += kHexDigits[utf8[i] & 15];
  }
}

using CharWriter = void (*)(char, std::string&);

// The value in RFC 2231 sections, each line filled up to kSectionWidth with
// whole characters of it (an escape, or all triplets of one character).
std::vector<std::string> SectionLines(std::string_view attribute,
                                      std::string_view value, bool quoted) {
  const CharWriter append = quoted ? &AppendQuoted : &AppendExtended;
  const std::size_t closing = quoted ? 2 : 1;  // the quote, the ";"
  std::vector<std::string> lines;
  std::string piece;
  for (std::size_t next = 0; next < value.size();) {
    std::string line(kIndent);
    line.append(attribute).append("*");
    AppendDecimal(line, static_cast<long long>(lines.size()));
    line.append(quoted ? "=\"" : "*=");
    if (!quoted && lines.empty()) line.append(kCharsetNoLanguage);
    const std::size_t start = line.size();
    for (; next < value.size(); ++next) {
      piece.clear();
      append(value[next], piece);
      if (line.size() > start &&
          line.size() + piece.size() + closing > kSectionWidth) {
        break;
      }
      line += piece;
    }
    if (quoted) line += '"';
    line += ';';
    lines.push_back(std::move(line));
  }
  lines.back().pop_back();  // the last section ends the parameter
  return lines;
}

}  // namespace

std::vector<std::string> MimeParameterLines(std::string_view attribute,
                                            std::string_view value) {
  const bool quoted = std::all_of(value.begin(), value.end(), IsPrintableAscii);
  const CharWriter append = quoted ? &AppendQuoted : &AppendExtended;
  std::string line(kIndent);
  line.append(attribute).append(quoted ? "=\"" : "*=");
  if (!quoted) line.append(kCharsetNoLanguage);
  for (char c : value) append(c, line);
  if (quoted) line += '"';
  if (line.size() <= kOneLineWidth) return {line};
  return SectionLines(attribute, value, quoted);
}

}  // namespace vellaro

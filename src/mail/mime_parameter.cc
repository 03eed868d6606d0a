#include "mail/mime_parameter.h"

#include <algorithm>
#include <cstddef>

#include "base/line_writer.h"
#include "base/text.h"
#include "mail/windows_1252.h"

namespace vellaro {
namespace {

constexpr std::size_t kOneLineWidth = LineWriter::kRecordWidth;
constexpr std::size_t kSectionWidth = 78;  // mail's recommended line length
constexpr std::string_view kIndent = "    ";
constexpr std::string_view kCharsetNoLanguage = "utf-8''";
constexpr char kHexDigits[] = "0123456789ABCDEF";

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
  for (const char b : Utf8Of1252(c)) {
    const auto byte = static_cast<unsigned char>(b);
    out += '%';
    out += kHexDigits[byte >> 4];
    out += kHexDigits[byte & 15];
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

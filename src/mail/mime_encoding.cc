#include "mail/mime_encoding.h"

#include <algorithm>

#include "base/text.h"
#include "mail/windows_1252.h"

namespace vellaro {
namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

// An encoded word's frame, and the most characters it carries between
// them: short enough that a word and a header name share a line.
constexpr std::string_view kWordStart = "=?utf-8?Q?";
constexpr std::string_view kWordEnd = "?=";
constexpr std::size_t kWordPayload = 48;

bool IsPrintableAscii(char c) { return c >= 0x20 && c <= 0x7E; }

void AppendEscape(unsigned char byte, std::string& out) {
  out += '=';
  out += kHexDigits[byte >> 4];
  out += kHexDigits[byte & 15];
}

// A character (a Windows-1252 byte) inside a "Q" encoded word: letters,
// digits and !*+-/ as they are (the set allowed in a phrase), a blank as
// "_", everything else as the escapes of its UTF-8 bytes.
std::string QChar(char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
      (c >= '0' && c <= '9') ||
      std::string_view("!*+-/").find(c) != std::string_view::npos) {
    return std::string(1, c);
  }
  if (c == ' ') return "_";
  std::string out;
  for (const char b : Utf8Of1252(c)) {
    AppendEscape(static_cast<unsigned char>(b), out);
  }
  return out;
}

// `text` as encoded words separated by blanks, each character whole inside
// one word. Line ends inside the text count as blanks.
std::string EncodedWords(std::string_view text) {
  std::string words;
  std::string payload;
  const auto close = [&] {
    if (payload.empty()) return;
    if (!words.empty()) words += ' ';
    words.append(kWordStart).append(payload).append(kWordEnd);
    payload.clear();
  };
  for (char c : text) {
    if (c == '\r' || c == '\n') c = ' ';
    const std::string q = QChar(c);
    if (payload.size() + q.size() > kWordPayload) close();
    payload += q;
  }
  close();
  return words;
}

bool NeedsEncoding(std::string_view text) {
  return !std::all_of(text.begin(), text.end(), IsPrintableAscii) ||
         text.find("=?") != std::string_view::npos;
}

}  // namespace

std::vector<std::string> FoldHeaderText(std::string_view lead,
                                        std::string_view text) {
  std::vector<std::string> lines;
  std::string line(lead);
  while (line.size() + text.size() > kHeaderWidth) {
    const std::size_t room = kHeaderWidth - std::min(line.size(), kHeaderWidth);
    std::size_t cut = text.rfind(' ', room);
    if (cut == std::string_view::npos || cut == 0) {
      cut = text.find(' ', 1);
      if (cut == std::string_view::npos) break;
    }
    line.append(text.substr(0, cut));
    lines.push_back(std::move(line));
    line.clear();
    text.remove_prefix(cut);
  }
  line.append(text);
  lines.push_back(std::move(line));
  return lines;
}

namespace {

// True when some word of `text` is too long to fold onto a line.
bool HasOverlongWord(std::string_view prefix, std::string_view text) {
  std::size_t start = 0;
  std::size_t lead = prefix.size();
  while (start <= text.size()) {
    std::size_t end = text.find(' ', start);
    if (end == std::string_view::npos) end = text.size();
    if (lead + (end - start) + 1 > kHeaderWidth) return true;
    lead = 0;
    start = end + 1;
  }
  return false;
}

}  // namespace

void WriteQuotedPrintable(std::string_view text, LineWriter& out) {
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view()
                                         : text.substr(end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    std::string encoded;
    for (std::size_t i = 0; i < line.size(); ++i) {
      const char c = line[i];
      const bool last = i + 1 == line.size();
      std::string token;
      if ((c == ' ' || c == '\t') && !last) {
        token = c;
      } else if (IsPrintableAscii(c) && c != '=' && c != ' ' &&
                 !(i == 0 && c == 'F' && line.starts_with("From "))) {
        token = c;
      } else {
        AppendEscape(static_cast<unsigned char>(c), token);
      }
      if (encoded.size() + token.size() > kQuotedPrintableWidth - 1) {
        encoded += '=';
        out.AppendLine(encoded);
        encoded.clear();
      }
      encoded += token;
    }
    out.AppendLine(encoded);
  }
}

std::string DecodeQuotedPrintable(std::string_view lines) {
  std::string text;
  text.reserve(lines.size());
  const auto hex = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
  };
  while (!lines.empty()) {
    std::size_t end = lines.find("\r\n");
    std::string_view line = lines.substr(0, end);
    lines = end == std::string_view::npos ? std::string_view()
                                          : lines.substr(end + 2);
    const bool soft = !line.empty() && line.back() == '=';
    if (soft) line.remove_suffix(1);
    for (std::size_t i = 0; i < line.size(); ++i) {
      if (line[i] == '=' && i + 2 < line.size() && hex(line[i + 1]) >= 0 &&
          hex(line[i + 2]) >= 0) {
        text += static_cast<char>(hex(line[i + 1]) * 16 + hex(line[i + 2]));
        i += 2;
      } else {
        text += line[i];
      }
    }
    if (!soft) text += "\r\n";
  }
  return text;
}

std::vector<std::string> EncodedHeaderLines(std::string_view prefix,
                                            std::string_view text) {
  text = Clip(text);
  if (NeedsEncoding(text) || HasOverlongWord(prefix, text)) {
    return FoldHeaderText(prefix, EncodedWords(text));
  }
  return FoldHeaderText(prefix, text);
}

std::string EncodedAddressPiece(std::string_view piece) {
  if (!NeedsEncoding(piece)) return std::string(piece);
  // A display name before "<address>" is encoded whole, without the
  // quotes that would keep a reader from decoding it.
  if (const std::size_t open = piece.find('<');
      open != std::string_view::npos) {
    std::string_view name = piece.substr(0, open);
    const std::size_t lead = name.find_first_not_of(' ');
    if (lead == std::string_view::npos) return std::string(piece);
    std::string out(piece.substr(0, lead));
    name = Clip(name.substr(lead));
    if (name.size() >= 2 && name.front() == '"' && name.back() == '"') {
      name = name.substr(1, name.size() - 2);
    }
    out.append(EncodedWords(name)).append(" ").append(piece.substr(open));
    return out;
  }
  // Otherwise each word outside ASCII that is no address.
  std::string out;
  std::size_t start = 0;
  while (start <= piece.size()) {
    std::size_t end = piece.find(' ', start);
    if (end == std::string_view::npos) end = piece.size();
    const std::string_view word = piece.substr(start, end - start);
    const bool address = word.find('@') != std::string_view::npos;
    if (start > 0) out += ' ';
    out += NeedsEncoding(word) && !address ? EncodedWords(word)
                                           : std::string(word);
    start = end + 1;
  }
  return out;
}

}  // namespace vellaro

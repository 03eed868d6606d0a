/*
 * Locale-independent helpers: comparison and lowering fold each byte through AsciiUpper or
 * AsciiLower, quoting wraps and doubles one character, and the exponent reader moves a caller's
 * position past what it reads.
 */
#include "base/ascii.h"

#include <algorithm>

namespace vellaro {

bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) {
  // The four-iterator std::equal returns false on a length mismatch, so "goods" and "goods "
  // differ without comparing characters.
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return AsciiUpper(x) == AsciiUpper(y);
  });
}

std::string AsciiLowered(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = AsciiLower(c);
  return out;
}

std::string QuotedByDoubling(std::string_view text, char quote) {
  std::string out(1, quote);
  out.reserve(text.size() + 2);
  for (char c : text) {
    out += c;
    if (c == quote) out += quote;
  }
  out += quote;
  return out;
}

ExponentRead ReadDecimalExponent(std::string_view text, std::size_t* pos,
                                 std::int64_t limit, std::int64_t* exponent) {
  std::size_t at = *pos;
  if (at >= text.size() || AsciiUpper(text[at]) != 'E')
    return ExponentRead::kNone;
  ++at;
  bool negative = false;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
    negative = text[at] == '-';
    ++at;
  }
  *pos = at;
  if (at >= text.size() || !IsAsciiDigit(text[at])) {
    return ExponentRead::kIncomplete;
  }
  std::int64_t value = 0;
  for (; at < text.size() && IsAsciiDigit(text[at]); ++at) {
    // Clamping at every digit keeps the value bounded: with limit 1000, "99999" reaches 1000 at
    // its fourth digit and stays there.
    value = std::min(limit, value * 10 + (text[at] - '0'));
  }
  *pos = at;
  *exponent = negative ? -value : value;
  return ExponentRead::kRead;
}

}  // namespace vellaro

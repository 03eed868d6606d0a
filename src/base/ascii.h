// ASCII character classes, case folding, quoting and number pieces, the
// same whatever the C library's locale: the texts they read (call texts,
// SQL names, font names, typed answers) are defined in ASCII.

#ifndef VELLARO_BASE_ASCII_H_
#define VELLARO_BASE_ASCII_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vellaro {

constexpr bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }
constexpr bool IsAsciiLetter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
// `c` in upper (lower) case when it is an ASCII letter; otherwise `c`.
constexpr char AsciiUpper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}
constexpr char AsciiLower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// True when `a` and `b` are the same text but for the case of ASCII
// letters.
bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b);

// `text` with its ASCII letters in lower case.
std::string AsciiLowered(std::string_view text);

// `text` between two `quote` characters, each `quote` inside it doubled:
// how SQL writes its names and literals.
std::string QuotedByDoubling(std::string_view text, char quote);

// What ReadDecimalExponent found.
enum class ExponentRead {
  kNone,        // no "E" or "e" at the position; nothing was read
  kIncomplete,  // an "E" (and sign) without digits; read up to there
  kRead,        // a whole exponent
};

// Reads an exponent ("E" or "e", an optional sign, decimal digits) at
// `*pos`, moving `*pos` past what it read. A value beyond `limit` reads as
// `limit` (its sign kept): an exponent that large means "infinite" to
// every caller. `*exponent` is set only for kRead.
ExponentRead ReadDecimalExponent(std::string_view text, std::size_t* pos,
                                 std::int64_t limit, std::int64_t* exponent);

}  // namespace vellaro

#endif  // VELLARO_BASE_ASCII_H_

/*
 * Checks the ASCII helpers by example: folding leaves non-ASCII bytes alone, quoting doubles only
 * the chosen quote, and each exponent case fixes the result, the end position and the stored
 * value.
 */
#include "base/ascii.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string_view>

namespace vellaro {
namespace {

TEST(AsciiTest, FoldsOnlyAsciiLetters) {
  EXPECT_TRUE(EqualsIgnoringAsciiCase("Goods.DB", "gOODS.db"));
  EXPECT_FALSE(EqualsIgnoringAsciiCase("goods", "goods "));
  // 0xC9 and 0xE9 are one letter in Windows-1252 but not in ASCII.
  EXPECT_FALSE(EqualsIgnoringAsciiCase("\xC9", "\xE9"));
  EXPECT_EQ(AsciiLowered("Times New Roman \xC9"), "times new roman \xC9");
  EXPECT_EQ(AsciiUpper('@'), '@');
  EXPECT_EQ(AsciiLower('['), '[');
}

TEST(AsciiTest, QuotedByDoublingDoublesOnlyTheQuote) {
  EXPECT_EQ(QuotedByDoubling("", '\''), "''");
  EXPECT_EQ(QuotedByDoubling("it's \"x\"", '\''), "'it''s \"x\"'");
  // Each of the two inner quotes is doubled, giving four between the outer pair.
  EXPECT_EQ(QuotedByDoubling("a\"\"b", '"'), "\"a\"\"\"\"b\"");
}

TEST(AsciiTest, ReadsExponentsAndSaysWhereItStopped) {
  struct Case {
    std::string_view text;
    ExponentRead read;
    std::size_t end;
    std::int64_t exponent;
  };
  constexpr std::int64_t kLimit = 1000;
  // The 20-digit case would overflow int64 without the clamp. An expected exponent of -1 matches
  // the starting value below, proving kNone and kIncomplete leave it untouched.
  const Case cases[] = {
      {"x", ExponentRead::kNone, 0, -1},
      {"", ExponentRead::kNone, 0, -1},
      {"E", ExponentRead::kIncomplete, 1, -1},
      {"e-", ExponentRead::kIncomplete, 2, -1},
      {"E+x", ExponentRead::kIncomplete, 2, -1},
      {"e12x", ExponentRead::kRead, 3, 12},
      {"E-007", ExponentRead::kRead, 5, -7},
      {"E99999999999999999999", ExponentRead::kRead, 21, kLimit},
      {"e-99999", ExponentRead::kRead, 7, -kLimit},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::size_t pos = 0;
    std::int64_t exponent = -1;
    EXPECT_EQ(ReadDecimalExponent(c.text, &pos, kLimit, &exponent), c.read);
    EXPECT_EQ(pos, c.end);
    EXPECT_EQ(exponent, c.exponent);
  }
}

}  // namespace
}  // namespace vellaro

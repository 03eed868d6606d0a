/*
 * Checks the quoted-printable and header encodings against fixed expectations and by round trips.
 * Each quoted-printable case is encoded, compared with its expected lines, and those lines are
 * decoded back to the input; long header texts are checked only for line width and leading
 * continuation blanks.
 */
#include "mail/mime_encoding.h"

#include <gtest/gtest.h>

#include <string>

#include "mail/mail_test_util.h"

namespace vellaro {
namespace {

using testing::Crlf;
using testing::Written;

// Captures what WriteQuotedPrintable writes for `text` as one string, so that cases compare whole
// outputs.
std::string Encoded(std::string_view text) {
  return Written([&](LineWriter& out) { WriteQuotedPrintable(text, out); });
}

TEST(QuotedPrintableTest, EscapesWhatMustBeAndKeepsLinesShort) {
  struct Case {
    std::string_view text;
    std::string expected;
  };
  const Case cases[] = {
      {"a=b\r\n", Crlf({"a=3Db"})},
      {"tail \r\nmid dle\t\r\n", Crlf({"tail=20", "mid dle=09"})},
      {"From here\r\nnot From\r\n", Crlf({"=46rom here", "not From"})},
      {"\xE4\x80\r\n", Crlf({"=E4=80"})},
      {"no line end", Crlf({"no line end"})},
      {"\r\n\r\n", Crlf({"", ""})},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Encoded(c.text), c.expected) << c.text;
    // Decoding always ends the last line in CR LF, so a case without a line end, such as "no line
    // end", gets one appended before the comparison.
    EXPECT_EQ(DecodeQuotedPrintable(c.expected),
              std::string(c.text) + (c.text.ends_with("\n") ? "" : "\r\n"));
  }
}

TEST(QuotedPrintableTest, LongLinesSplitAtSoftBreaksNeverInsideAnEscape) {
  // 70 letters, then escapes that would straddle the 76th column.
  const std::string text =
      std::string(70, 'x') + "=====\r\n" + std::string(200, 'y') + " \r\n";
  const std::string encoded = Encoded(text);
  std::size_t start = 0;
  while (start < encoded.size()) {
    const std::size_t end = encoded.find("\r\n", start);
    const std::string_view line(encoded.data() + start, end - start);
    EXPECT_LE(line.size(), 76u) << line;
    // A soft break ends the line, or the line ends in no blank.
    EXPECT_NE(line.back(), ' ');
    // Only the last "=" of a line can be cut by the break. If it is not the line's final character
    // (a soft break), two digits must follow it: for "x=3", the "=" at index 1 needs a size of at
    // least 4, so it fails.
    const std::size_t equals = line.rfind('=');
    if (equals != std::string_view::npos && equals + 1 < line.size()) {
      EXPECT_LE(equals + 3, line.size()) << "escape cut: " << line;
    }
    start = end + 2;
  }
  // The input ends in CR LF, so this round trip needs no appended line end.
  EXPECT_EQ(DecodeQuotedPrintable(encoded), text);
}

TEST(EncodedHeaderTest, AsciiFoldsAtBlanksOtherTextBecomesEncodedWords) {
  // Trailing blanks are dropped rather than encoded.
  EXPECT_EQ(EncodedHeaderLines("Subject: ", "Goods report   "),
            std::vector<std::string>{"Subject: Goods report"});
  // Windows-1252: 0xE4 is a-umlaut, 0x80 the euro sign.
  EXPECT_EQ(
      EncodedHeaderLines("Subject: ", "M\xE4rz \x80"),
      std::vector<std::string>{"Subject: =?utf-8?Q?M=C3=A4rz_=E2=82=AC?="});
  // Text that looks like an encoded word is encoded itself.
  EXPECT_EQ(EncodedHeaderLines("Subject: ", "=?x?")[0].substr(0, 19),
            "Subject: =?utf-8?Q?");

  // Eight 36-character groups, 288 characters in all, must fold at blanks. The 100-letter word and
  // the 90 accented bytes each need several encoded words.
  const std::string words = "word " + std::string(30, 'w');
  std::string long_text;
  for (int i = 0; i < 8; ++i) long_text += words + " ";
  for (const std::string& text :
       {long_text, std::string(100, 'z'), std::string(90, '\xE9')}) {
    const auto lines = EncodedHeaderLines("Subject: ", text);
    EXPECT_GT(lines.size(), 1u);
    for (const std::string& line : lines) EXPECT_LE(line.size(), 78u) << line;
    for (std::size_t i = 1; i < lines.size(); ++i) EXPECT_EQ(lines[i][0], ' ');
  }
}

TEST(EncodedHeaderTest, AddressesStayAsTheyAreNamesAreEncoded) {
  EXPECT_EQ(EncodedAddressPiece(" ann@example.com,"), " ann@example.com,");
  // The quotes are dropped and the "." is escaped inside the encoded word; the angle-bracketed
  // address stays as it is.
  EXPECT_EQ(EncodedAddressPiece(" \"J\xFCrgen M.\" <jm@example.com>,"),
            " =?utf-8?Q?J=C3=BCrgen_M=2E?= <jm@example.com>,");
  EXPECT_EQ(EncodedAddressPiece("J\xFCrgen jm@example.com"),
            "=?utf-8?Q?J=C3=BCrgen?= jm@example.com");
}

}  // namespace
}  // namespace vellaro

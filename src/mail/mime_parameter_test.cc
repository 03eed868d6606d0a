#include "mail/mime_parameter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vellaro {
namespace {

using Lines = std::vector<std::string>;

TEST(MimeParameterTest, OneLineForms) {
  const struct {
    const char* attribute;
    std::string value;
    Lines lines;
  } cases[] = {
      // Printable ASCII: the bytes names always had.
      {"name", "May report.RTF", {R"(    name="May report.RTF")"}},
      {"filename", "", {R"(    filename="")"}},
      {"name", "a'b;c=d (1).RTF", {R"(    name="a'b;c=d (1).RTF")"}},
      // A quote no longer ends the value, a backslash is not lost.
      {"filename",
       R"(x.pdf"; y=".RTF)",
       {R"(    filename="x.pdf\"; y=\".RTF")"}},
      {"name", R"(a\b.RTF)", {R"(    name="a\\b.RTF")"}},
      // Any other byte: UTF-8 from Windows-1252, percent-encoded.
      {"name", "R\xE9sum\xE9.RTF", {"    name*=utf-8''R%C3%A9sum%C3%A9.RTF"}},
      {"filename",
       "\x80 \x81\x9F\xFF.RTF",
       {"    filename*=utf-8''%E2%82%AC%20%C2%81%C5%B8%C3%BF.RTF"}},
      {"name", "a\tb\r\n.RTF", {"    name*=utf-8''a%09b%0D%0A.RTF"}},
      {"name",
       "\"\\\xE9'%*;=~_.RTF",
       {"    name*=utf-8''%22%5C%C3%A9%27%25%2A%3B%3D~_.RTF"}},
      // Exactly one line of the message file.
      {"name",
       std::string(245, 'n'),
       {"    name=\"" + std::string(245, 'n') + "\""}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MimeParameterLines(c.attribute, c.value), c.lines) << c.value;
  }
}

TEST(MimeParameterTest, LongPrintableValueInQuotedSections) {
  const std::string a64(64, 'a');
  EXPECT_EQ(MimeParameterLines("name", std::string(246, 'a')),
            (Lines{"    name*0=\"" + a64 + "\";", "    name*1=\"" + a64 + "\";",
                   "    name*2=\"" + a64 + "\";",
                   "    name*3=\"" + std::string(54, 'a') + "\""}));
  // An escape is never split: an escaped quote that does not fit whole at
  // the end of a line goes to the next.
  const Lines lines = MimeParameterLines(
      "name", std::string(63, 'b') + "\"" + std::string(200, 'c'));
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[0], "    name*0=\"" + std::string(63, 'b') + "\";");
  EXPECT_TRUE(lines[1].starts_with("    name*1=\"\\\"ccc")) << lines[1];
}

// A long value with other bytes: sections of at most 78 characters that,
// joined, are the one-line extended value, each starting with a whole
// character (never a percent triplet cut, nor the UTF-8 bytes of one
// character spread over two lines).
TEST(MimeParameterTest, LongOtherValueInExtendedSections) {
  std::string value;
  for (int i = 0; i < 50; ++i) value += "R\xE9sum\x80 \"\\";
  const Lines lines = MimeParameterLines("name", value);
  ASSERT_GT(lines.size(), 1u);

  std::string joined;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    EXPECT_LE(line.size(), 78u) << line;
    std::string start = "    name*" + std::to_string(i) + "*=";
    if (i == 0) start += "utf-8''";
    ASSERT_TRUE(line.starts_with(start)) << line;
    std::string section = line.substr(start.size());
    if (i + 1 < lines.size()) {
      ASSERT_TRUE(section.ends_with(";")) << line;
      section.pop_back();
    }
    EXPECT_FALSE(section.size() >= 2 && section[section.size() - 2] == '%')
        << line;
    EXPECT_FALSE(section.ends_with("%")) << line;
    for (const char* continuation : {"%8", "%9", "%A", "%B"}) {
      EXPECT_FALSE(section.starts_with(continuation)) << line;
    }
    joined += section;
  }
  std::string whole;
  for (int i = 0; i < 50; ++i) whole += "R%C3%A9sum%E2%82%AC%20%22%5C";
  EXPECT_EQ(joined, whole);
}

}  // namespace
}  // namespace vellaro

/*
 * Checks the shell's option handling with table-driven cases. SplitLeadingOptions is tested for
 * where the option words end and the tail begins. SplitOptionText is tested for cutting a
 * variable's text into words. ParseOptionWords is tested against a small local table whose
 * value-taking option accepts only 1 and 2. The real OptionTable is checked against UsageText and
 * VersionText, and each loop sets SCOPED_TRACE so a failure names its input.
 */
#include "shell/options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vellaro {
namespace {

TEST(SplitLeadingOptionsTest, TakesOnlyLeadingOptionWords) {
  struct Case {
    std::string tail;
    std::vector<std::string> words;
    std::string rest;
  };
  // The words stop at the first word that is not an option. A lone "-" and a dash before digits
  // count as ordinary text. "--" ends the options and is dropped. A value-taking option given
  // alone takes the next word, whatever that word holds.
  const Case cases[] = {
      {"5 F('a')", {}, "5 F('a')"},
      {"  5  F('a')", {}, "  5  F('a')"},  // no option: unchanged
      {"--verbose 5 F('a')", {"--verbose"}, "5 F('a')"},
      {"--verbose\t-h  5 --x", {"--verbose", "-h"}, "5 --x"},
      {"-5 F('a')", {}, "-5 F('a')"},  // a number, not an option
      {"- 5", {}, "- 5"},
      {"--verbose -- --help 5", {"--verbose"}, "--help 5"},
      {"-- 5", {}, "5"},
      {"--density=3 --x", {"--density=3", "--x"}, ""},
      // A value in the next word is taken, even one that looks like the
      // instance number.
      {"--density 3 5 F('a')", {"--density", "3"}, "5 F('a')"},
      {"--pdf --density 1 --portable 5",
       {"--pdf", "--density", "1", "--portable"},
       "5"},
      {"--density", {"--density"}, ""},
      {"", {}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tail);
    LeadingOptions got = SplitLeadingOptions(c.tail);
    EXPECT_EQ(got.words, c.words);
    EXPECT_EQ(got.tail, c.rest);
  }
}

TEST(SplitOptionTextTest, SplitsAtBlanksAndTabs) {
  EXPECT_EQ(SplitOptionText("  --verbose\t--exit-status "),
            (std::vector<std::string>{"--verbose", "--exit-status"}));
  EXPECT_TRUE(SplitOptionText(" \t").empty());
}

// A table with an option that takes a value, as later options do.
struct TestOptions {
  // A setter returns an empty string when it accepts the value, and otherwise the reason.
  // ParseOptionWords quotes that reason after the option, as the "--density=7" case expects.
  static std::string SetDensity(Options& options, std::string_view value) {
    if (value != "1" && value != "2")
      return std::string("'").append(value).append("' is not 1 or 2");
    options.verbose = value == "2";  // any visible effect will do
    return std::string();
  }
};

// The first field is the long name, the second the one-letter form that "-h" reaches, the third
// whether a value is taken and the last the help text. "help" takes no value, so "--help=yes" must
// fail.
constexpr OptionSpec kTable[] = {
    {"help", 'h', false,
     [](Options& o, std::string_view) {
       o.help = true;
       return std::string();
     },
     "", "help"},
    {"density", 0, true, &TestOptions::SetDensity, "N", "density"},
};

TEST(ParseOptionWordsTest, AppliesKnownOptionsAndNamesTheFirstBadOne) {
  struct Case {
    std::vector<std::string> words;
    std::string error;
    bool help;
    bool verbose;
  };
  const Case cases[] = {
      {{}, "", false, false},
      {{"-h"}, "", true, false},
      {{"--help", "--density=2"}, "", true, true},
      {{"--density", "2"}, "", false, true},
      {{"--density"}, "option '--density' requires an argument", false, false},
      {{"--density=7"},
       "option '--density=7': '7' is not 1 or 2",
       false,
       false},
      {{"--help=yes"},
       "option '--help' doesn't allow an argument",
       false,
       false},
      {{"--hel"}, "unrecognized option '--hel'", false, false},
      {{"-x"}, "unrecognized option '-x'", false, false},
      {{"5"}, "'5' is not an option", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.words.empty() ? "" : c.words[0]);
    Options options;
    EXPECT_EQ(ParseOptionWords(c.words, kTable, options), c.error);
    // The flags are compared only when no error is expected; a failing case checks just the error
    // text.
    if (c.error.empty()) {
      EXPECT_EQ(options.help, c.help);
      EXPECT_EQ(options.verbose, c.verbose);
    }
  }
}

TEST(OptionTableTest, EveryOptionIsInTheUsage) {
  const std::string usage = UsageText("standard error");
  for (const OptionSpec& option : OptionTable()) {
    SCOPED_TRACE(option.name);
    Options options;
    const std::string word = "--" + std::string(option.name);
    std::vector<std::string> words{word};
    // Every value-taking option gets "1", so each option can succeed on its own.
    if (option.takes_value) words.emplace_back("1");
    EXPECT_EQ(ParseOptionWords(words, OptionTable(), options), "");
    EXPECT_NE(usage.find(word), std::string::npos);
    EXPECT_NE(usage.find(option.help), std::string::npos);
  }
  // rfind from position 0 can only match at the start, so this checks that the version text begins
  // with the program name and a space.
  EXPECT_EQ(VersionText().rfind("vellaro ", 0), 0u);
}

}  // namespace
}  // namespace vellaro

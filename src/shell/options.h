// The program's options: GNU-style words before the command tail, and the
// same words in the environment variable VELLARO_OPTIONS.
//
// A host's tail always starts with its instance number, so the options are
// only the leading words that begin with "--" or are a short option ("-h"):
// the first word that does not begin with "-" followed by a letter or a
// second "-" ends them and stays in the tail ("-5" is a number, not an
// option), and a lone "--" ends them and is dropped. A tail without options
// reaches the rest of the program unchanged, byte for byte.

#ifndef VELLARO_SHELL_OPTIONS_H_
#define VELLARO_SHELL_OPTIONS_H_

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "vellaro/eml_params.h"

namespace vellaro {

// What the options ask for. Every field's default is the behaviour without
// options.
struct Options {
  bool help = false;         // show the usage and end
  bool version = false;      // show the name and version and end
  bool verbose = false;      // tell what the call did and why, line by line
  bool exit_status = false;  // exit with the result instead of 0
  EmlExtras extras;          // the forms of the message (--portable, ...)
};

// One option: a row of the option table.
struct OptionSpec {
  std::string_view name;  // the long name, without "--"
  char short_name;        // a one-letter name used as "-h"; 0 for none
  bool takes_value;       // "--name VALUE" or "--name=VALUE"
  // Stores the option in `options`; returns an error text for a value it
  // cannot take, empty when the value is good.
  std::string (*set)(Options& options, std::string_view value);
  std::string_view value_name;  // for the usage: "N"; empty without a value
  std::string_view help;        // one line for the usage
};

// The options the program knows, in the order the usage lists them.
std::span<const OptionSpec> OptionTable();

// The option words at the front of a command tail, and the tail after them.
struct LeadingOptions {
  std::vector<std::string> words;
  // The tail after the options and the blanks after them; the tail itself,
  // unchanged, when it starts with no option.
  std::string tail;
};

// SplitLeadingOptions: separates the leading option words of `tail` (words
// separated by blanks and tabs) from the rest, as described above.
LeadingOptions SplitLeadingOptions(std::string_view tail);

// SplitOptionText: the words of an option text such as VELLARO_OPTIONS,
// split at blanks and tabs.
std::vector<std::string> SplitOptionText(std::string_view text);

// ParseOptionWords: applies `words` in order to `options` by `table`. A word
// must be "--name", "--name=value" (an option with a value), "--name value"
// or "-x" for a short name. Returns an error text for the first word that is
// no option of the table, lacks its value or has one it may not have; empty
// when all were taken.
std::string ParseOptionWords(std::span<const std::string> words,
                             std::span<const OptionSpec> table,
                             Options& options);

// The usage (--help), ending in a line end. `verbose_target` names where
// the --verbose lines go ("standard error", "vellaro.log ...").
std::string UsageText(std::string_view verbose_target);

// The name and version (--version), ending in a line end.
std::string VersionText();

}  // namespace vellaro

#endif  // VELLARO_SHELL_OPTIONS_H_

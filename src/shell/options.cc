/*
 * Turns the option words a host or the VELLARO_OPTIONS variable supplies into an Options value,
 * driven by one table of rows whose setters write the fields. SplitLeadingOptions and
 * SplitOptionText only cut text into words; ParseOptionWords then looks each word up by long or
 * short name, takes its value from "=value" or the following word, and calls the row's setter,
 * stopping at the first error. UsageText builds the help from the same table, so the usage and the
 * accepted options come from the same rows.
 */
#include "shell/options.h"

#include <algorithm>
#include <cstddef>

#include "vellaro/version.h"

namespace vellaro {
namespace {

// Setters of the flags; a flag takes no value, so its value is always good.
template <bool Options::*kField>
std::string SetFlag(Options& options, std::string_view) {
  // The member pointer fixed at instantiation picks the field. The value can be ignored because
  // ParseOptionWords already rejects any value given to an option whose row has takes_value false.
  options.*kField = true;
  return std::string();
}

// Setters of the message's forms.
template <bool EmlExtras::*kField>
std::string SetExtra(Options& options, std::string_view) {
  options.extras.*kField = true;
  return std::string();
}

std::string SetDensity(Options& options, std::string_view value) {
  // Only a single character from '1' to '4' passes, so "02", "3 " and an empty value are refused.
  // For "--density=5" the caller reports "option '--density=5': '5' is not a density from 1 to 4".
  if (value.size() != 1 || value[0] < '1' || value[0] > '4') {
    std::string error;
    error.reserve(value.size() + 40);
    error.push_back('\'');
    error.append(value);
    error.append("' is not a density from 1 to 4");
    return error;
  }
  // A character digit becomes its number, for example '3' - '0' = 3.
  options.extras.density = static_cast<std::uint8_t>(value[0] - '0');
  return std::string();
}

// The option table: one row per option. A new option is one row here and,
// when it holds a setting, one field of Options.
constexpr OptionSpec kOptionTable[] = {
    {"help", 'h', false, &SetFlag<&Options::help>, "",
     "show this help and exit"},
    {"version", 0, false, &SetFlag<&Options::version>, "",
     "show the name and version and exit"},
    {"verbose", 0, false, &SetFlag<&Options::verbose>, "",
     "tell what the call did and why, one line each"},
    {"exit-status", 0, false, &SetFlag<&Options::exit_status>, "",
     "exit with the result (below) instead of 0"},
    {"portable", 0, false, &SetExtra<&EmlExtras::portable>, "",
     "a draft all mail programs show (pages as PNG)"},
    {"pdf", 0, false, &SetExtra<&EmlExtras::pdf>, "",
     "attach a PDF of all pages, saved beside the RTF"},
    {"density", 0, true, &SetDensity, "N",
     "with --portable: pictures at N times (1-4; 2)"},
    {"attach-metafiles", 0, false, &SetExtra<&EmlExtras::attach_metafiles>, "",
     "with --portable: attach the page metafiles too"},
};

bool IsBlankOrTab(char c) { return c == ' ' || c == '\t'; }
bool IsLetter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// An option word: "--" and more, or "-" and a letter.
bool IsOptionWord(std::string_view word) {
  if (word.size() < 2 || word[0] != '-') return false;
  // "-5" fails because '5' is no letter, and a lone "--" fails because it has only two characters;
  // SplitLeadingOptions tests for "--" before calling this.
  return word[1] == '-' ? word.size() > 2 : IsLetter(word[1]);
}

const OptionSpec* FindLong(std::span<const OptionSpec> table,
                           std::string_view name) {
  for (const OptionSpec& option : table) {
    if (option.name == name) return &option;
  }
  return nullptr;
}

const OptionSpec* FindShort(std::span<const OptionSpec> table, char name) {
  for (const OptionSpec& option : table) {
    // The nonzero test keeps rows without a short name from matching a NUL character in the word.
    if (option.short_name != 0 && option.short_name == name) return &option;
  }
  return nullptr;
}

// (Built in place: GCC 12 at -O3 warns falsely on "'" + word + "'".)
// True for "--name" of an option that takes a value: its value is the
// next word.
bool TakesSeparateValue(std::string_view word) {
  // "--density=3" already carries its value, so only the bare long form pulls in the next word.
  if (!word.starts_with("--") || word.find('=') != std::string_view::npos) {
    return false;
  }
  const OptionSpec* option = FindLong(kOptionTable, word.substr(2));
  return option != nullptr && option->takes_value;
}

std::string Quoted(std::string_view word) {
  std::string quoted;
  quoted.reserve(word.size() + 2);
  quoted.push_back('\'');
  quoted.append(word);
  quoted.push_back('\'');
  return quoted;
}

// The left column of an option in the usage: "-h, --help", "    --density N".
std::string UsageColumn(const OptionSpec& option) {
  std::string column = option.short_name != 0
                           ? std::string("-") + option.short_name + ", "
                           : std::string("    ");
  column.append("--").append(option.name);
  if (option.takes_value) column.append(" ").append(option.value_name);
  return column;
}

}  // namespace

std::span<const OptionSpec> OptionTable() { return kOptionTable; }

LeadingOptions SplitLeadingOptions(std::string_view tail) {
  LeadingOptions result;
  std::size_t pos = 0;
  // rest stays 0 until a word is consumed, which is how a tail without options is later returned
  // byte for byte, leading blanks included.
  std::size_t rest = 0;  // where the tail after the options starts
  while (true) {
    while (pos < tail.size() && IsBlankOrTab(tail[pos])) ++pos;
    std::size_t end = pos;
    while (end < tail.size() && !IsBlankOrTab(tail[end])) ++end;
    const std::string_view word = tail.substr(pos, end - pos);
    if (word == "--") {
      rest = end;
      break;
    }
    if (!IsOptionWord(word)) break;
    result.words.emplace_back(word);
    pos = rest = end;
    // "--density 3": the value is the next word, whatever it looks like.
    if (TakesSeparateValue(word)) {
      while (pos < tail.size() && IsBlankOrTab(tail[pos])) ++pos;
      end = pos;
      while (end < tail.size() && !IsBlankOrTab(tail[end])) ++end;
      // A trailing "--density" with nothing after it stays in words alone, and ParseOptionWords
      // then reports that it requires an argument.
      if (end == pos) break;
      result.words.emplace_back(tail.substr(pos, end - pos));
      pos = rest = end;
    }
  }
  // An empty or blank tail also lands here, because its first word is empty and is no option word.
  if (rest == 0) {
    result.tail = std::string(tail);
    return result;
  }
  while (rest < tail.size() && IsBlankOrTab(tail[rest])) ++rest;
  result.tail = std::string(tail.substr(rest));
  return result;
}

std::vector<std::string> SplitOptionText(std::string_view text) {
  std::vector<std::string> words;
  std::size_t pos = 0;
  while (pos < text.size()) {
    while (pos < text.size() && IsBlankOrTab(text[pos])) ++pos;
    std::size_t end = pos;
    while (end < text.size() && !IsBlankOrTab(text[end])) ++end;
    // Runs of blanks and tabs produce no empty words.
    if (end > pos) words.emplace_back(text.substr(pos, end - pos));
    pos = end;
  }
  return words;
}

std::string ParseOptionWords(std::span<const std::string> words,
                             std::span<const OptionSpec> table,
                             Options& options) {
  for (std::size_t i = 0; i < words.size(); ++i) {
    const std::string_view word = words[i];
    const OptionSpec* option = nullptr;
    std::optional<std::string_view> value;
    // A lone "--" is too short for this branch; it falls to the short form, where FindShort('-')
    // finds nothing, giving "unrecognized option '--'".
    if (word.size() > 2 && word.starts_with("--")) {
      std::string_view name = word.substr(2);
      if (const std::size_t equals = name.find('=');
          equals != std::string_view::npos) {
        // "--density=" yields an empty value that still counts as given, so SetDensity refuses it
        // and "--help=" is refused as having an argument.
        value = name.substr(equals + 1);
        name = name.substr(0, equals);
      }
      option = FindLong(table, name);
    } else if (word.size() == 2 && word[0] == '-') {
      option = FindShort(table, word[1]);
    } else {
      return Quoted(word) + " is not an option";
    }
    if (option == nullptr) return "unrecognized option " + Quoted(word);
    if (!option->takes_value && value) {
      return "option '--" + std::string(option->name) +
             "' doesn't allow an argument";
    }
    if (option->takes_value && !value) {
      if (i + 1 == words.size()) {
        return "option " + Quoted(word) + " requires an argument";
      }
      // The next word is taken whatever it looks like: "--density --help" hands "--help" to
      // SetDensity, which refuses it.
      value = words[++i];
    }
    // Flags receive an empty value here, and their setters ignore it.
    if (std::string error = option->set(options, value.value_or(""));
        !error.empty()) {
      return "option " + Quoted(word) + ": " + error;
    }
  }
  return std::string();
}

std::string UsageText(std::string_view verbose_target) {
  std::string text =
      "Usage: vellaro [OPTION]... INSTANCE [NUMBER]... CALL\n"
      "Writes the printed pages of a report, KQ/<INSTANCE><PAGE>.WMF under\n"
      "the current directory, into one e-mail draft as CALL asks:\n"
      "  MakeEMLFileSW('<message file>','<pages>', ... up to 27 arguments)\n"
      "with texts in apostrophes.\n"
      "\n"
      "Options (VELLARO_OPTIONS, when set, holds options read before these):\n";
  std::size_t width = 0;
  // The widest left column sets the alignment: "    --attach-metafiles" is 22 characters, so each
  // column is padded to 24 before its help text.
  for (const OptionSpec& option : kOptionTable) {
    width = std::max(width, UsageColumn(option).size());
  }
  for (const OptionSpec& option : kOptionTable) {
    std::string column = UsageColumn(option);
    column.resize(width + 2, ' ');
    text.append("  ").append(column).append(option.help).append("\n");
  }
  text.append("The lines of --verbose go to ")
      .append(verbose_target)
      .append(".\n");
  text +=
      "\n"
      "Example, for the pages KQ/51.WMF to KQ/53.WMF:\n"
      "  vellaro --verbose 5 \"MakeEMLFileSW('report.eml','3',"
      "'ann@example.com','Sales')\"\n"
      "\n"
      "Exit status: 0, or 2 for an option that is not known. With\n"
      "--exit-status: 0 the message is complete, 1 a file could not be read,\n"
      "2 nothing was written, 3 the call was not understood or not made,\n"
      "4 the start-up run stopped the program.\n";
  return text;
}

std::string VersionText() {
  // The version comes from the VELLARO_VERSION_STRING macro of vellaro/version.h, giving one line
  // such as "vellaro " followed by that text.
  return std::string("vellaro ") + VELLARO_VERSION_STRING + "\n";
}

}  // namespace vellaro

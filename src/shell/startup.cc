/*
 * Drives one run: the start-up report over the Goods file, then the command tail. The tail yields
 * the instance number and a call text, which is evaluated in a fresh binding scope where
 * MakeEMLFileSW is bound. The scope's call result becomes the RunOutcome. When there is none,
 * NoteNoCall reads the scope's error and failure to explain why in the diagnostics.
 */
#include "shell/startup.h"

#include <algorithm>
#include <iterator>
#include <string>

#include "base/error_codes.h"
#include "base/text.h"
#include "mail/page_pictures.h"
#include "shell/binding_scope.h"
#include "shell/by_name_entry.h"
#include "shell/command_tail.h"
#include "startup_report/startup_report.h"

namespace vellaro {
namespace {

// The most characters of the call text a diagnostic line quotes.
constexpr std::size_t kQuotedLength = 40;

// What the result of MakeEMLFileSW means, by its value.
constexpr std::string_view kResultTexts[] = {
    "the message is complete",
    "a file could not be read; the message ends at that file",
    "nothing was written",
};

// Tells why the evaluation of `call_text` made no call.
void NoteNoCall(const BindingScope& scope, std::string_view call_text,
                Diagnostics* diagnostics) {
  // A scope with no error but no call result evaluated something other than the call.
  if (scope.error() == kOk) {
    Note(diagnostics, {"no call: the command line holds a value, not a call "
                       "of MakeEMLFileSW"});
    return;
  }
  if (call_text.empty()) {
    Note(diagnostics, {"no call: the command line holds no call of "
                       "MakeEMLFileSW after the instance number"});
    return;
  }
  const CallTextFailure& failure = scope.failure();
  if (failure.column == 0) {
    const bool unknown_name = scope.errors().front().code == kUnknownName;
    Note(diagnostics,
         {"the call is not made: ", failure.reason,
          unknown_name ? "; the name to call is MakeEMLFileSW" : ""});
    return;
  }
  // Columns count from 1. The clamp makes a column past the end quote nothing, which is reported
  // as "(at the end)". For column 3 of "Mx(1)", the quote starts at "(1)" and holds at most 40
  // characters.
  std::string_view at = call_text.substr(
      std::min(failure.column - 1, call_text.size()), kQuotedLength);
  Note(diagnostics,
       {"the call is not understood at column ",
        Decimal(static_cast<long long>(failure.column)), ": ", failure.reason,
        at.empty() ? std::string(" (at the end)")
                   : " (at \"" + std::string(at) + "\")"});
}

}  // namespace

RunOutcome RunProgram(Env& env, const KeyedFileFactory& keyed_files,
                      AppState& state) {
  // The whole command tail goes to the full overload, with default extras.
  return RunProgram(env, keyed_files, state, env.CommandTail());
}

RunOutcome RunProgram(Env& env, const KeyedFileFactory& keyed_files,
                      AppState& state, std::string_view command_tail,
                      const EmlExtras& extras) {
  BindingScope scope;
  PreparePagePictures(extras);
  if (RunStartupReport(env, keyed_files, state) == StartupOutcome::kStopped) {
    Note(state.diagnostics, {"the start-up run stopped the program; the "
                             "command line was not read"});
    return RunOutcome{RunOutcome::Kind::kStopped, 0};
  }
  std::string command_text = CommandText(command_tail);
  state.instance = InstanceNumber(command_text);
  BindMakeEMLFileSW(scope, env, state, extras);
  const std::string call_text = CallText(command_text);
  scope.Evaluate(call_text);
  const std::optional<long long> result = scope.call_result();
  if (!result) {
    NoteNoCall(scope, call_text, state.diagnostics);
    return RunOutcome{RunOutcome::Kind::kNoCall, 0};
  }
  // The result is kept as one byte. Values 0 to 2 are explained by kResultTexts, and any other
  // value is noted with an empty explanation.
  const auto value = static_cast<std::uint8_t>(*result);
  Note(state.diagnostics,
       {"result ", Decimal(value), ": ",
        value < std::size(kResultTexts) ? kResultTexts[value] : ""});
  return RunOutcome{RunOutcome::Kind::kCalled, value};
}

}  // namespace vellaro

/*
 * Turns a command line into a run. Options from the environment variable, and then from the front
 * of the command tail, are parsed into one Options. Help or version text ends the run early.
 * Otherwise RunProgram gets the rest of the tail, and the outcome becomes the process status only
 * under --exit-status.
 */
#include "shell/program.h"

#include <string>
#include <vector>

#include "base/app_state.h"
#include "shell/options.h"

namespace vellaro {
namespace {

constexpr std::string_view kOptionsVariable = "VELLARO_OPTIONS";

// The statuses of the outcomes that are no result of the builder.
constexpr int kNoCallStatus = 3;
constexpr int kStoppedStatus = 4;

// Reads the options of the variable, then those of `words`; returns an
// error text for the first that cannot be used.
std::string ReadOptions(ProgramIo& io, const std::vector<std::string>& words,
                        Options& options) {
  // The variable's words are parsed first, and the command-line words are then applied to the same
  // Options. An error in the variable is tagged with its name and returns before any command-line
  // word is read.
  if (const std::optional<std::string> text = io.Variable(kOptionsVariable)) {
    const std::string error =
        ParseOptionWords(SplitOptionText(*text), OptionTable(), options);
    if (!error.empty()) return std::string(kOptionsVariable) + ": " + error;
  }
  return ParseOptionWords(words, OptionTable(), options);
}

}  // namespace

int ExitStatus(const RunOutcome& outcome) {
  switch (outcome.kind) {
    case RunOutcome::Kind::kStopped:
      return kStoppedStatus;
    case RunOutcome::Kind::kNoCall:
      return kNoCallStatus;
    case RunOutcome::Kind::kCalled:
      break;
  }
  return outcome.result;
}

int RunVellaro(Env& env, const KeyedFileFactory& keyed_files, ProgramIo& io) {
  const LeadingOptions leading = SplitLeadingOptions(env.CommandTail());
  Options options;
  if (const std::string error = ReadOptions(io, leading.words, options);
      !error.empty()) {
    io.ShowError("vellaro: " + error +
                 "\nTry 'vellaro --help' for more information.\n");
    return kUsageExitStatus;
  }
  // Help is checked before version, so a line with both shows only the usage.
  if (options.help) {
    io.ShowText(UsageText(io.VerboseTarget()));
    return 0;
  }
  if (options.version) {
    io.ShowText(VersionText());
    return 0;
  }
  AppState state;
  if (options.verbose) state.diagnostics = &io.VerboseSink();
  const RunOutcome outcome =
      RunProgram(env, keyed_files, state, leading.tail, options.extras);
  return options.exit_status ? ExitStatus(outcome) : 0;
}

}  // namespace vellaro

// The main procedure: start-up and command-line dispatch.

#ifndef VELLARO_SHELL_STARTUP_H_
#define VELLARO_SHELL_STARTUP_H_

#include <cstdint>
#include <string_view>

#include "base/app_state.h"
#include "env/env.h"
#include "keyed/keyed_file.h"
#include "vellaro/eml_params.h"

namespace vellaro {

// What a run came to.
struct RunOutcome {
  enum class Kind {
    kStopped,  // the start-up run stopped the program
    kNoCall,   // the call was not understood or not made
    kCalled,   // MakeEMLFileSW ran; `result` holds what it returned
  };
  Kind kind = Kind::kNoCall;
  std::uint8_t result = 0;
};

// RunProgram: the whole run, in this order and nothing else:
//  1. opens a binding scope for call texts;
//  2. runs the start-up report run over the Goods file that `keyed_files`
//     makes, which sets the work folder; when that
//     run stops the program, returns at once without reading the command
//     line;
//  3. reads the command tail, cut at 10000 characters;
//  4. sets the instance number from its first token;
//  5. binds MakeEMLFileSW;
//  6. removes the leading numbers and evaluates the rest as one call text,
//     which, when it is a valid call of MakeEMLFileSW, writes the message;
//  7. closes the binding scope.
// Everything the run produces comes from that call. A malformed command
// line calls nothing, writes nothing and shows nothing; the value of the
// call is not used by the run; it is returned for the caller.
//
// When state.diagnostics is set, the run tells there why no call was made
// (where and why the call was not understood, a name that is not bound, the
// start-up run that stopped it) and the call's result.
RunOutcome RunProgram(Env& env, const KeyedFileFactory& keyed_files,
                      AppState& state);

// The same run over `command_tail` instead of env.CommandTail() (the tail
// less the program's options), the call writing the message with `extras`.
RunOutcome RunProgram(Env& env, const KeyedFileFactory& keyed_files,
                      AppState& state, std::string_view command_tail,
                      const EmlExtras& extras = {});

}  // namespace vellaro

#endif  // VELLARO_SHELL_STARTUP_H_

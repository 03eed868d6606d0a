// The program as its entry points run it: options, then the run.

#ifndef VELLARO_SHELL_PROGRAM_H_
#define VELLARO_SHELL_PROGRAM_H_

#include "env/env.h"
#include "env/program_io.h"
#include "keyed/keyed_file.h"
#include "shell/startup.h"

namespace vellaro {

// The exit status of each outcome under --exit-status: the builder's result
// (0 complete, 1 a file could not be read, 2 nothing written), 3 when the
// call was not understood or not made, 4 when the start-up run stopped the
// program.
int ExitStatus(const RunOutcome& outcome);

// The exit status of a command line whose options cannot be used.
inline constexpr int kUsageExitStatus = 2;

// RunVellaro: reads the options of VELLARO_OPTIONS (from `io`) and then
// those that lead the command tail, before anything else and so that they
// create nothing: an option that is not known shows why through `io` and
// returns 2; --help and --version show their text and return 0. Otherwise
// runs RunProgram over the rest of the tail, with the --verbose lines going
// to io.VerboseSink(), and returns 0, or with --exit-status ExitStatus().
// Without options the run is exactly RunProgram's and the status 0.
int RunVellaro(Env& env, const KeyedFileFactory& keyed_files, ProgramIo& io);

}  // namespace vellaro

#endif  // VELLARO_SHELL_PROGRAM_H_

// vellaro: writes a report's printed pages into an e-mail draft.
//
// Usage:
//   vellaro [OPTION]... <instance> [numbers...] MakeEMLFileSW('<out.eml>',...)
// Without options the exit code is 0 and the message file is the only
// result; `vellaro --help` tells the options.
//
// The entry point of the POSIX program; main_win32.cc is the Windows one.

#include "env/env.h"
#include "env/program_io.h"
#include "keyed/sqlite_keyed_file.h"
#include "shell/program.h"

int main(int argc, char** argv) {
  vellaro::Env& env = *vellaro::NativeEnv(argc, argv);
  return vellaro::RunVellaro(env, vellaro::SqliteKeyedFileFactory(env),
                             vellaro::NativeProgramIo(env));
}

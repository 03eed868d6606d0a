// vellaro: writes a report's printed pages into an e-mail draft.
//
// Usage:
//   vellaro <instance> [numbers...] MakeEMLFileSW('<out.eml>','<pages>',...)
// The exit code is always 0; the message file is the only result.
//
// The entry point of the POSIX program; main_win32.cc is the Windows one.

#include "base/app_state.h"
#include "env/env.h"
#include "keyed/sqlite_keyed_file.h"
#include "shell/startup.h"

int main(int argc, char** argv) {
  vellaro::Env& env = *vellaro::NativeEnv(argc, argv);
  vellaro::AppState state;
  vellaro::RunProgram(env, vellaro::SqliteKeyedFileFactory(env), state);
  return 0;
}

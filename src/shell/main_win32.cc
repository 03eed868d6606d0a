// vellaro: writes a report's printed pages into an e-mail draft (see
// main_posix.cc for the usage).
//
// The entry point of the Windows program: a GUI program without a window
// (no console appears when a host starts it). It reads its command line
// itself, so the entry point passes no arguments on.

#include "base/app_state.h"
#include "env/env.h"
#include "env/win32_windows.h"
#include "keyed/sqlite_keyed_file.h"
#include "shell/startup.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  vellaro::Env& env = *vellaro::NativeEnv(0, nullptr);
  vellaro::AppState state;
  vellaro::RunProgram(env, vellaro::SqliteKeyedFileFactory(env), state);
  return 0;
}

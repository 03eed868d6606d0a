// vellaro: writes a report's printed pages into an e-mail draft (see
// main_posix.cc for the usage).
//
// The entry point of the Windows program: a GUI program without a window
// (no console appears when a host starts it). It reads its command line
// itself, so the entry point passes no arguments on. --help and --version
// show a message box; the --verbose lines go to vellaro.log.

#include "env/env.h"
#include "env/program_io.h"
#include "env/win32_windows.h"
#include "keyed/sqlite_keyed_file.h"
#include "shell/program.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  vellaro::Env& env = *vellaro::NativeEnv(0, nullptr);
  return vellaro::RunVellaro(env, vellaro::SqliteKeyedFileFactory(env),
                             vellaro::NativeProgramIo(env));
}

// ProgramIo: what an entry point's system gives the program besides Env:
// its environment variables, a place to show the texts a person asks for,
// and where the --verbose lines go.

#ifndef VELLARO_ENV_PROGRAM_IO_H_
#define VELLARO_ENV_PROGRAM_IO_H_

#include <optional>
#include <string>
#include <string_view>

#include "base/diagnostics.h"
#include "env/env.h"

namespace vellaro {

class ProgramIo {
 public:
  virtual ~ProgramIo() = default;

  // The value of the environment variable `name`; nothing when it is unset.
  virtual std::optional<std::string> Variable(std::string_view name) = 0;

  // Shows a text a person asked for (the usage, the version): standard
  // output on POSIX, a message box on Windows.
  virtual void ShowText(std::string_view text) = 0;

  // Shows why the command line cannot be used (an unknown option):
  // standard error on POSIX, a message box on Windows.
  virtual void ShowError(std::string_view text) = 0;

  // The sink of the --verbose lines: standard error on POSIX; on Windows,
  // which gives a GUI program none, the file vellaro.log in the current
  // directory, created on the first line and appended to.
  virtual Diagnostics& VerboseSink() = 0;

  // Where VerboseSink writes, in words for the usage.
  virtual std::string VerboseTarget() const = 0;
};

// The ProgramIo of the system the program was built for; message boxes go
// through `env`, which must outlive it. Lives for the rest of the process.
ProgramIo& NativeProgramIo(Env& env);

}  // namespace vellaro

#endif  // VELLARO_ENV_PROGRAM_IO_H_

/*
 * Connects ProgramIo to the POSIX standard streams and the process environment. Texts go to
 * standard output, errors and verbose lines go to standard error, and variables come from getenv.
 * NativeProgramIo hands out one shared instance, built on first call and never destroyed.
 */
#include <cstdio>
#include <cstdlib>

#include "env/program_io.h"

namespace vellaro {
namespace {

void WriteAll(std::FILE* stream, std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stream);
  // Flushing after each write makes the text visible before the call returns.
  std::fflush(stream);
}

// Each line on standard error as "vellaro: <line>".
class StandardErrorSink final : public Diagnostics {
 public:
  void Line(std::string_view line) override {
    std::string text = "vellaro: ";
    text.append(line).append("\n");
    WriteAll(stderr, text);
  }
};

class PosixProgramIo final : public ProgramIo {
 public:
  std::optional<std::string> Variable(std::string_view name) override {
    const char* value = std::getenv(std::string(name).c_str());
    if (value == nullptr) return std::nullopt;
    return std::string(value);
  }

  void ShowText(std::string_view text) override { WriteAll(stdout, text); }

  void ShowError(std::string_view text) override { WriteAll(stderr, text); }

  Diagnostics& VerboseSink() override { return sink_; }

  std::string VerboseTarget() const override { return "standard error"; }

 private:
  StandardErrorSink sink_;
};

}  // namespace

ProgramIo& NativeProgramIo(Env&) {
  // The function-local static is built once, and C++ makes that initialization thread-safe; since
  // it is never deleted, the reference stays valid until the process ends.
  static PosixProgramIo* io = new PosixProgramIo();
  return *io;
}

}  // namespace vellaro

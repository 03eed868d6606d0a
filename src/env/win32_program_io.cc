/*
 * Implements ProgramIo for Windows: environment variables are read through the wide API and
 * returned in the ANSI code page, texts and errors appear as message boxes through Env, and
 * verbose lines go to LogFileSink. NativeProgramIo builds one instance on its first call; the Env
 * passed on later calls is not used.
 */
#include <string>

#include "env/program_io.h"
#include "env/win32_text.h"
#include "env/win32_windows.h"

namespace vellaro {
namespace {

constexpr wchar_t kLogName[] = L"vellaro.log";

// Each line appended to vellaro.log in the current directory as
// "vellaro: <line>" and CR LF. The file is opened on the first line, so a
// run that tells nothing leaves none; other programs may read it meanwhile.
class LogFileSink final : public Diagnostics {
 public:
  ~LogFileSink() override {
    if (file_ != INVALID_HANDLE_VALUE) ::CloseHandle(file_);
  }

  void Line(std::string_view line) override {
    if (file_ == INVALID_HANDLE_VALUE) {
      file_ = ::CreateFileW(kLogName, FILE_APPEND_DATA,
                            FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
      // A failed open leaves the handle invalid, so this line is lost and the next line tries
      // again.
      if (file_ == INVALID_HANDLE_VALUE) return;
    }
    std::string text = "vellaro: ";
    text.append(line).append("\r\n");
    DWORD written = 0;
    ::WriteFile(file_, text.data(), static_cast<DWORD>(text.size()), &written,
                nullptr);
  }

 private:
  HANDLE file_ = INVALID_HANDLE_VALUE;
};

class Win32ProgramIo final : public ProgramIo {
 public:
  explicit Win32ProgramIo(Env& env) : env_(env) {}

  std::optional<std::string> Variable(std::string_view name) override {
    const std::wstring wide_name = WideFromAnsi(name);
    // With no buffer, the call returns the size needed including the terminating null, or 0 for a
    // missing variable.
    const DWORD size = ::GetEnvironmentVariableW(wide_name.c_str(), nullptr, 0);
    if (size == 0) return std::nullopt;
    std::wstring value(size, L'\0');
    const DWORD length =
        ::GetEnvironmentVariableW(wide_name.c_str(), value.data(), size);
    // On success the second call returns the length without the null, below size; a value that
    // grew between the calls returns a larger size and is dropped to empty. For example, "abc"
    // gives size 4 and length 3.
    value.resize(length < size ? length : 0);
    return AnsiFromWide(value);
  }

  void ShowText(std::string_view text) override {
    Show(text, BoxIcon::kExclamation);
  }

  void ShowError(std::string_view text) override { Show(text, BoxIcon::kStop); }

  Diagnostics& VerboseSink() override { return sink_; }

  std::string VerboseTarget() const override {
    return "vellaro.log in the current directory";
  }

 private:
  void Show(std::string_view text, BoxIcon icon) {
    env_.ShowMessageBox(MessageBox{"Vellaro", std::string(text), icon,
                                   BoxButtons::kOk, kAnswerOk});
  }

  Env& env_;
  LogFileSink sink_;
};

}  // namespace

ProgramIo& NativeProgramIo(Env& env) {
  // The instance is never deleted, so the log handle stays open until the process ends.
  static Win32ProgramIo* io = new Win32ProgramIo(env);
  return *io;
}

}  // namespace vellaro

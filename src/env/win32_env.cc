// The Win32 backend of Env.
//
// "Other writers denied" is the share mode of CreateFileW: every file is
// opened sharing reading only (FILE_SHARE_READ). While we hold a file, no
// one else opens it for writing; and our own open fails with a sharing
// violation while another holder has it open for writing. Files that are
// only read are opened for reading only, so a read-only file can be read.
//
// Paths and texts are 8-bit in the ANSI code page; they become UTF-16 here
// and nowhere else. A slash in a path is a separator, like a backslash.

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "env/env.h"
#include "env/win32_env.h"
#include "env/win32_text.h"
#include "env/win32_windows.h"

// After <windows.h>, whose types it uses.
#include <bcrypt.h>

namespace vellaro {
namespace {

// The one place where Windows errors become runtime error codes.
ErrorCode CodeFromWin32Error(DWORD error) {
  switch (error) {
    case ERROR_SUCCESS:
      return kOk;
    case ERROR_FILE_NOT_FOUND:
      return kFileNotFound;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_DIRECTORY:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
      return kPathNotFound;
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
    case ERROR_CANNOT_MAKE:
    case ERROR_DELETE_PENDING:
    case ERROR_NETWORK_ACCESS_DENIED:
      return kAccessDenied;
    case ERROR_TOO_MANY_OPEN_FILES:
      return kTooManyOpenFiles;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return kInsufficientMemory;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return kFileIsLocked;
    default:
      return kFileSystemError;
  }
}

ErrorCode LastErrorCode() { return CodeFromWin32Error(::GetLastError()); }

std::wstring NativePath(std::string_view path) {
  std::string native(path);
  std::replace(native.begin(), native.end(), '/', '\\');
  return WideFromAnsi(native);
}

// The folder part of `path` with its last separator ("" for a bare name).
std::string_view FolderPart(std::string_view path) {
  const std::size_t last = path.find_last_of("/\\");
  return last == std::string_view::npos ? std::string_view()
                                        : path.substr(0, last + 1);
}

// The process id in the temporary's name `name`, or 0 when `name` is no
// temporary's name.
DWORD TemporaryOwner(std::string_view name) {
  if (!name.starts_with(kTemporaryPrefix) ||
      !name.ends_with(kTemporarySuffix)) {
    return 0;
  }
  name.remove_prefix(kTemporaryPrefix.size());
  DWORD pid = 0;
  const auto [end, ec] =
      std::from_chars(name.data(), name.data() + name.size(), pid);
  if (ec != std::errc() || end == name.data() + name.size() || *end != '-') {
    return 0;
  }
  return pid;
}

// True when the process `pid` is still running (one we may not look at
// counts: it is there).
bool ProcessAlive(DWORD pid) {
  HANDLE process = ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
  if (process == nullptr) return ::GetLastError() == ERROR_ACCESS_DENIED;
  DWORD exit_code = 0;
  const bool running =
      ::GetExitCodeProcess(process, &exit_code) && exit_code == STILL_ACTIVE;
  ::CloseHandle(process);
  return running;
}

// Owns a file handle; closes it on destruction.
class Handle {
 public:
  explicit Handle(HANDLE handle = INVALID_HANDLE_VALUE) : handle_(handle) {}
  ~Handle() { reset(); }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  HANDLE get() const { return handle_; }
  bool valid() const { return handle_ != INVALID_HANDLE_VALUE; }
  HANDLE release() { return std::exchange(handle_, INVALID_HANDLE_VALUE); }
  // Closes the handle; false when the close itself failed.
  bool reset(HANDLE handle = INVALID_HANDLE_VALUE) {
    bool closed = true;
    if (valid()) closed = ::CloseHandle(handle_) != FALSE;
    handle_ = handle;
    return closed;
  }

 private:
  HANDLE handle_;
};

// A file on a disk, not a folder, a device, a pipe or a console; sets
// `*attributes` to its attributes.
bool IsRegularFile(HANDLE handle, DWORD* attributes) {
  BY_HANDLE_FILE_INFORMATION info;
  if (::GetFileType(handle) != FILE_TYPE_DISK ||
      !::GetFileInformationByHandle(handle, &info)) {
    return false;
  }
  *attributes = info.dwFileAttributes;
  return (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// Opens `native` with `access`, sharing reading only; refuses anything but
// a regular file. A folder fails in CreateFileW itself (access denied). A
// read-only file is never opened for writing: Windows refuses that open
// itself, but a process with root's rights under Wine would get it.
ErrorCode OpenShared(const std::wstring& native, DWORD access,
                     DWORD disposition, DWORD flags, Handle* out) {
  Handle handle(::CreateFileW(native.c_str(), access, FILE_SHARE_READ, nullptr,
                              disposition, FILE_ATTRIBUTE_NORMAL | flags,
                              nullptr));
  if (!handle.valid()) return LastErrorCode();
  DWORD attributes = 0;
  if (!IsRegularFile(handle.get(), &attributes)) return kAccessDenied;
  if ((access & GENERIC_WRITE) != 0 &&
      (attributes & FILE_ATTRIBUTE_READONLY) != 0) {
    return kAccessDenied;
  }
  out->reset(handle.release());
  return kOk;
}

// ReadFile and WriteFile move at most a DWORD's worth at a time; blocks of
// 1 GiB keep well inside it.
constexpr std::size_t kMaxTransfer = std::size_t{1} << 30;

class Win32SequentialFile final : public SequentialFile {
 public:
  explicit Win32SequentialFile(HANDLE handle) : handle_(handle) {}

  Status Read(char* scratch, std::size_t n, std::size_t* got) override {
    DWORD read = 0;
    *got = 0;
    if (!::ReadFile(handle_.get(), scratch,
                    static_cast<DWORD>(std::min(n, kMaxTransfer)), &read,
                    nullptr)) {
      return LastErrorCode();
    }
    *got = read;
    return kOk;
  }

 private:
  Handle handle_;
};

class Win32WritableFile final : public WritableFile {
 public:
  explicit Win32WritableFile(HANDLE handle) : handle_(handle) {}

  Status Append(std::string_view data) override {
    if (!handle_.valid()) return kFileNotOpen;
    while (!data.empty()) {
      DWORD written = 0;
      if (!::WriteFile(handle_.get(), data.data(),
                       static_cast<DWORD>(std::min(data.size(), kMaxTransfer)),
                       &written, nullptr)) {
        return LastErrorCode();
      }
      if (written == 0) return kFileSystemError;
      data.remove_prefix(written);
    }
    return kOk;
  }

  Status Truncate(std::uint64_t size) override {
    if (!handle_.valid()) return kFileNotOpen;
    LARGE_INTEGER at;
    at.QuadPart = static_cast<LONGLONG>(size);
    if (!::SetFilePointerEx(handle_.get(), at, nullptr, FILE_BEGIN) ||
        !::SetEndOfFile(handle_.get())) {
      return LastErrorCode();
    }
    return kOk;
  }

  Status Close() override {
    if (!handle_.valid()) return kOk;
    return handle_.reset() ? kOk : LastErrorCode();
  }

 private:
  Handle handle_;
};

UINT BoxType(const MessageBox& box) {
  UINT type = MB_TASKMODAL | MB_SETFOREGROUND;
  switch (box.icon) {
    case BoxIcon::kExclamation:
      type |= MB_ICONEXCLAMATION;
      break;
    case BoxIcon::kQuestion:
      type |= MB_ICONQUESTION;
      break;
    case BoxIcon::kStop:
      type |= MB_ICONSTOP;
      break;
  }
  if (box.buttons == BoxButtons::kYesNo) {
    type |= MB_YESNO;
    type |= box.default_answer == kAnswerNo ? MB_DEFBUTTON2 : MB_DEFBUTTON1;
  } else {
    type |= MB_OK | MB_DEFBUTTON1;
  }
  return type;
}

// The answer for the button `id` of `box`. Anything but one of its own
// buttons (0 or -1 when no box could be shown, for one) is no answer, and
// the box's default stands.
int AnswerFor(const MessageBox& box, int id) {
  if (box.buttons == BoxButtons::kYesNo) {
    if (id == IDYES) return kAnswerYes;
    if (id == IDNO) return kAnswerNo;
  } else if (id == IDOK) {
    return kAnswerOk;
  }
  return box.default_answer;
}

// The full path of the current directory as Windows gives it, or an empty
// text.
std::wstring CurrentDirectoryW() {
  std::wstring dir;
  DWORD size = ::GetCurrentDirectoryW(0, nullptr);
  while (size > dir.size()) {
    dir.resize(size);
    size = ::GetCurrentDirectoryW(static_cast<DWORD>(dir.size()), dir.data());
    if (size == 0) return std::wstring();
  }
  dir.resize(size);
  return dir;
}

// `path` in the form that GetLongPathNameW or GetShortPathNameW gives, or
// `path` itself when that fails.
std::wstring ConvertedPath(const std::wstring& path, bool long_form) {
  auto convert = long_form ? ::GetLongPathNameW : ::GetShortPathNameW;
  std::wstring out;
  DWORD size = convert(path.c_str(), nullptr, 0);
  while (size > out.size()) {
    out.resize(size);
    size = convert(path.c_str(), out.data(), static_cast<DWORD>(out.size()));
    if (size == 0) return path;
  }
  out.resize(size);
  return out;
}

// Without a trailing backslash, except for a drive's root ("C:\").
std::wstring WithoutTrailingSeparator(std::wstring path) {
  bool drive_root = path.size() == 3 && path[1] == L':';
  if (!drive_root && path.size() > 1 && path.back() == L'\\') path.pop_back();
  return path;
}

std::uint64_t RandomSeed() {
  std::uint64_t seed = 0;
  if (BCRYPT_SUCCESS(::BCryptGenRandom(nullptr, reinterpret_cast<PUCHAR>(&seed),
                                       sizeof seed,
                                       BCRYPT_USE_SYSTEM_PREFERRED_RNG))) {
    return seed;
  }
  // Without the system's generator: the clock and the process.
  LARGE_INTEGER counter{};
  ::QueryPerformanceCounter(&counter);
  return static_cast<std::uint64_t>(counter.QuadPart) ^
         (std::uint64_t{::GetCurrentProcessId()} << 32);
}

class Win32Env final : public Env {
 public:
  Win32Env(std::string tail, Win32BoxFunction show_box)
      : tail_(std::move(tail)),
        show_box_(std::move(show_box)),
        random_(RandomSeed()),
        names_(RandomSeed()) {}

  Status OpenForReading(std::string_view path,
                        std::unique_ptr<SequentialFile>* file) override {
    Handle handle;
    ErrorCode code = OpenShared(NativePath(path), GENERIC_READ, OPEN_EXISTING,
                                FILE_FLAG_SEQUENTIAL_SCAN, &handle);
    if (code != kOk) return Status(code, path);
    *file = std::make_unique<Win32SequentialFile>(handle.release());
    return kOk;
  }

  Status CreateForWriting(std::string_view path,
                          std::unique_ptr<WritableFile>* file) override {
    // Opened without CREATE_ALWAYS and emptied only once the open has
    // succeeded: a file that another holder has open fails the open and is
    // never cut short.
    Handle handle;
    ErrorCode code =
        OpenShared(NativePath(path), GENERIC_WRITE, OPEN_ALWAYS, 0, &handle);
    if (code != kOk) return Status(code, path);
    if (!::SetEndOfFile(handle.get())) return Status(LastErrorCode(), path);
    *file = std::make_unique<Win32WritableFile>(handle.release());
    return kOk;
  }

  Status DeleteFile(std::string_view path) override {
    // Opened for deletion sharing nothing, so the open fails while anyone
    // else has the file open; a folder fails the open too. A link is
    // removed itself, not what it points to.
    Handle handle(::CreateFileW(
        NativePath(path).c_str(), DELETE | FILE_READ_ATTRIBUTES, 0, nullptr,
        OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!handle.valid()) return Status(LastErrorCode(), path);
    DWORD attributes = 0;
    if (!IsRegularFile(handle.get(), &attributes)) {
      return Status(kAccessDenied, path);
    }
    // Its one member, "DeleteFile", is renamed by <windows.h>'s macro.
    FILE_DISPOSITION_INFO disposition{TRUE};
    if (!::SetFileInformationByHandle(handle.get(), FileDispositionInfo,
                                      &disposition, sizeof disposition)) {
      return Status(LastErrorCode(), path);
    }
    // The file goes when the handle closes.
    return kOk;
  }

  Status CopyFile(std::string_view from, std::string_view to) override {
    // The source is held, other writers denied, for the whole copy: no one
    // changes it meanwhile. A target that leads to the source itself is
    // refused and the source stays as it is.
    std::unique_ptr<SequentialFile> source;
    Status status = OpenForReading(from, &source);
    if (!status.ok()) return status;
    FileId source_id;
    FileId target_id;
    if (GetFileId(from, &source_id).ok() && GetFileId(to, &target_id).ok() &&
        source_id == target_id) {
      return Status(kAccessDenied, to);
    }
    std::string temporary;
    std::unique_ptr<WritableFile> target;
    status = CreateTemporary(to, &temporary, &target);
    if (!status.ok()) return status;
    std::vector<char> block(1 << 20);
    while (status.ok()) {
      std::size_t got = 0;
      status = source->Read(block.data(), block.size(), &got);
      if (!status.ok() || got == 0) break;
      status = target->Append(std::string_view(block.data(), got));
    }
    if (Status closed = target->Close(); status.ok()) status = closed;
    if (status.ok()) status = ReplaceFile(temporary, to);
    // A half-written copy is worse than none.
    if (!status.ok()) ::DeleteFileW(NativePath(temporary).c_str());
    return std::move(status).WithPath(to);
  }

  Status CreateTemporary(std::string_view path, std::string* temporary,
                         std::unique_ptr<WritableFile>* file) override {
    const std::wstring native = NativePath(path);
    if (native.empty() || native.back() == L'\\') {
      return Status(kAccessDenied, path);
    }
    // What stands at the name, looked at without following a link: a
    // folder, a device or a read-only file is never replaced.
    Handle existing(::CreateFileW(
        native.c_str(), FILE_READ_ATTRIBUTES,
        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
        OPEN_EXISTING,
        FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    DWORD attributes = 0;
    if (existing.valid() && (!IsRegularFile(existing.get(), &attributes) ||
                             (attributes & FILE_ATTRIBUTE_READONLY) != 0)) {
      return Status(kAccessDenied, path);
    }
    existing.reset();
    const std::string_view folder = FolderPart(path);
    RemoveStaleTemporaries(folder);
    for (int attempt = 0; attempt < 100; ++attempt) {
      char hex[17];
      std::snprintf(hex, sizeof hex, "%016llx",
                    static_cast<unsigned long long>(Draw(names_)));
      std::string name(folder);
      name.append(kTemporaryPrefix)
          .append(std::to_string(::GetCurrentProcessId()))
          .append("-")
          .append(hex)
          .append(kTemporarySuffix);
      // CREATE_NEW: a new file, never an existing one or what a link
      // planted under the name leads to.
      Handle handle(::CreateFileW(NativePath(name).c_str(), GENERIC_WRITE,
                                  FILE_SHARE_READ, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
      if (!handle.valid()) {
        const DWORD error = ::GetLastError();
        if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) {
          continue;
        }
        return Status(CodeFromWin32Error(error), path);
      }
      *temporary = std::move(name);
      *file = std::make_unique<Win32WritableFile>(handle.release());
      return kOk;
    }
    return Status(kAccessDenied, path);
  }

  Status ReplaceFile(std::string_view from, std::string_view to) override {
    // What stands at `to` is looked at first, as the rename will take it:
    // for deletion, sharing everything, without following a link. A file
    // someone holds without sharing deletion cannot be replaced
    // (kFileIsLocked), nor can a read-only file, a folder or a device.
    Handle target(::CreateFileW(
        NativePath(to).c_str(), DELETE | FILE_READ_ATTRIBUTES,
        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
        OPEN_EXISTING,
        FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (target.valid()) {
      DWORD attributes = 0;
      if (!IsRegularFile(target.get(), &attributes) ||
          (attributes & FILE_ATTRIBUTE_READONLY) != 0) {
        return Status(kAccessDenied, to);
      }
    } else if (::GetLastError() == ERROR_SHARING_VIOLATION) {
      return Status(kFileIsLocked, to);
    }
    const bool replacing = target.valid();
    target.reset();
    // A rename replaces the entry `to` itself: a link there (a reparse
    // point) is replaced, not followed.
    if (::MoveFileExW(NativePath(from).c_str(), NativePath(to).c_str(),
                      MOVEFILE_REPLACE_EXISTING)) {
      return kOk;
    }
    // A file that is there and may be replaced, but is not: it is in use
    // (open, even sharing deletion).
    const DWORD error = ::GetLastError();
    return Status(replacing && error == ERROR_ACCESS_DENIED
                      ? kFileIsLocked
                      : CodeFromWin32Error(error),
                  to);
  }

  Status RemoveName(std::string_view path) override {
    // Like DeleteFile, but sharing everything: only a holder that shares no
    // deletion keeps the file (kFileIsLocked).
    Handle handle(::CreateFileW(
        NativePath(path).c_str(), DELETE | FILE_READ_ATTRIBUTES,
        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
        OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!handle.valid()) return Status(LastErrorCode(), path);
    DWORD attributes = 0;
    if (!IsRegularFile(handle.get(), &attributes)) {
      return Status(kAccessDenied, path);
    }
    FILE_DISPOSITION_INFO disposition{TRUE};
    if (!::SetFileInformationByHandle(handle.get(), FileDispositionInfo,
                                      &disposition, sizeof disposition)) {
      return Status(LastErrorCode(), path);
    }
    return kOk;
  }

  // A temporary is stale when its process has ended; one that is still
  // open cannot be deleted and stays.
  void RemoveStaleTemporaries(std::string_view folder) override {
    const std::wstring native_folder = NativePath(folder);
    const std::wstring pattern =
        native_folder + WideFromAnsi(std::string(kTemporaryPrefix)) + L"*" +
        WideFromAnsi(std::string(kTemporarySuffix));
    WIN32_FIND_DATAW found;
    HANDLE search = ::FindFirstFileW(pattern.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return;
    const DWORD self = ::GetCurrentProcessId();
    do {
      const std::string name = AnsiFromWide(found.cFileName);
      const DWORD owner = TemporaryOwner(name);
      if (owner == 0 || owner == self || ProcessAlive(owner) ||
          (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        continue;
      }
      ::DeleteFileW((native_folder + found.cFileName).c_str());
    } while (::FindNextFileW(search, &found));
    ::FindClose(search);
  }

  Status GetFileId(std::string_view path, FileId* id) override {
    Handle handle(::CreateFileW(
        NativePath(path).c_str(), FILE_READ_ATTRIBUTES,
        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
        OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!handle.valid()) return Status(LastErrorCode(), path);
    BY_HANDLE_FILE_INFORMATION info;
    if (!::GetFileInformationByHandle(handle.get(), &info)) {
      return Status(LastErrorCode(), path);
    }
    *id =
        FileId{info.dwVolumeSerialNumber,
               (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow};
    return kOk;
  }

  // GetFullPathNameW resolves "." and ".." and the current directory and
  // drive; names ignore case, so the text is taken in upper case.
  std::string FullPath(std::string_view path) override {
    const std::wstring native = NativePath(path);
    std::wstring full;
    DWORD size = ::GetFullPathNameW(native.c_str(), 0, nullptr, nullptr);
    while (size > full.size()) {
      full.resize(size);
      size = ::GetFullPathNameW(native.c_str(), static_cast<DWORD>(full.size()),
                                full.data(), nullptr);
      if (size == 0) break;
    }
    if (size == 0) {
      full = native;
    } else {
      full.resize(size);
    }
    if (!full.empty()) {
      ::CharUpperBuffW(full.data(), static_cast<DWORD>(full.size()));
    }
    return Utf8FromWide(full);
  }

  Status CreateFolder(std::string_view path) override {
    return Status(::CreateDirectoryW(NativePath(path).c_str(), nullptr)
                      ? kOk
                      : LastErrorCode(),
                  path);
  }

  // The long form of the current directory. Where that form holds a
  // character the ANSI code page cannot show, its short (8.3) form is
  // taken if that one can be shown: a path with "?" in it leads nowhere.
  std::string CurrentDirectory() override {
    std::wstring dir = CurrentDirectoryW();
    if (dir.empty()) return std::string();
    bool exact = true;
    std::string text = AnsiFromWide(
        WithoutTrailingSeparator(ConvertedPath(dir, /*long_form=*/true)),
        &exact);
    if (!exact) {
      std::string short_text = AnsiFromWide(
          WithoutTrailingSeparator(ConvertedPath(dir, /*long_form=*/false)),
          &exact);
      if (exact) return short_text;
    }
    return text;
  }

  std::string CommandTail() override { return tail_; }

  LocalTime Now() override {
    SYSTEMTIME now;
    ::GetLocalTime(&now);
    return LocalTime{now.wYear, now.wMonth,  now.wDay,
                     now.wHour, now.wMinute, now.wSecond};
  }

  std::int64_t RandomBetween(std::int64_t low, std::int64_t high) override {
    const std::lock_guard<std::mutex> lock(random_mutex_);
    return std::uniform_int_distribution<std::int64_t>(low, high)(random_);
  }

  int ShowMessageBox(const MessageBox& box) override {
    int id = show_box_(WideFromAnsi(box.title), WideFromAnsi(box.text),
                       BoxType(box));
    return AnswerFor(box, id);
  }

  // The last box; the caller then unwinds to the entry point, which ends
  // the process with exit code 0.
  void ShowFinalBox(std::string_view final_text) override {
    ShowMessageBox(MessageBox{"Vellaro", std::string(final_text),
                              BoxIcon::kStop, BoxButtons::kOk, kAnswerOk});
  }

  void RestorePointer() override {
    ::SetCursor(::LoadCursorW(nullptr, MAKEINTRESOURCEW(32512)));  // arrow
  }

  // Libraries that open files themselves (SQLite) take names in UTF-8.
  std::string NativeFileName(std::string_view path) override {
    return Utf8FromWide(NativePath(path));
  }

 private:
  std::string tail_;
  Win32BoxFunction show_box_;
  // The next number of `generator`, which threads share.
  std::uint64_t Draw(std::mt19937_64& generator) {
    const std::lock_guard<std::mutex> lock(random_mutex_);
    return generator();
  }

  std::mutex random_mutex_;  // guards the generators
  std::mt19937_64 random_;
  std::mt19937_64 names_;  // the random part of temporaries' names
};

}  // namespace

std::unique_ptr<Env> NewWin32Env(std::wstring_view command_line,
                                 Win32BoxFunction show_box) {
  return std::make_unique<Win32Env>(AnsiFromWide(CommandTailOf(command_line)),
                                    std::move(show_box));
}

int ShowWin32MessageBox(const std::wstring& title, const std::wstring& text,
                        unsigned type) {
  return ::MessageBoxW(nullptr, text.c_str(), title.c_str(), type);
}

// The Win32 program reads its command line itself (GetCommandLineW), not
// from `argc` and `argv`: the host's quotes and blanks must reach the call
// text exactly as written, which the C runtime's argument split would not
// keep.
Env* NativeEnv(int /*argc*/, char** /*argv*/) {
  static Env* env =
      NewWin32Env(::GetCommandLineW(), ShowWin32MessageBox).release();
  return env;
}

}  // namespace vellaro

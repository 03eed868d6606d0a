// The POSIX backend of Env.
//
// "Other writers denied" is an advisory lock (flock): a reader holds a
// shared lock and a writer an exclusive one, both taken without waiting, so
// a second open for writing fails while the file is held, in this process
// or another. A backslash in a path is a separator, like a slash.

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <ctime>
#include <iostream>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include "base/buffered_writer.h"
#include "base/command_line.h"
#include "env/env.h"
#include "env/posix_console.h"

namespace vellaro {
namespace {

// The one place where OS errors become runtime error codes.
ErrorCode CodeFromErrno(int err) {
  switch (err) {
    case 0:
      return kOk;
    case ENOENT:
      return kFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return kPathNotFound;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case EEXIST:
    case ETXTBSY:
      return kAccessDenied;
    case EMFILE:
    case ENFILE:
      return kTooManyOpenFiles;
    case ENOMEM:
      return kInsufficientMemory;
    case EWOULDBLOCK:
      return kFileIsLocked;
    default:
      return kFileSystemError;
  }
}

std::string NativePath(std::string_view path) {
  std::string native(path);
  for (char& c : native) {
    if (c == '\\') c = '/';
  }
  return native;
}

// The folder part of `path` with its last separator ("" for a bare name).
std::string_view FolderPart(std::string_view path) {
  const std::size_t last = path.find_last_of("/\\");
  return last == std::string_view::npos ? std::string_view()
                                        : path.substr(0, last + 1);
}

// `path` from the current directory `cwd`, slashes only, with "." and
// ".." levels resolved by their text and repeated separators collapsed.
std::string LexicalFullPath(std::string_view cwd, std::string_view path) {
  std::string raw = NativePath(path);
  if (raw.empty() || raw[0] != '/') raw = std::string(cwd) + "/" + raw;
  std::vector<std::string_view> levels;
  std::string_view rest = raw;
  while (!rest.empty()) {
    const std::size_t next = std::min(rest.find('/'), rest.size());
    const std::string_view level = rest.substr(0, next);
    rest.remove_prefix(std::min(next + 1, rest.size()));
    if (level == "..") {
      if (!levels.empty()) levels.pop_back();
    } else if (!level.empty() && level != ".") {
      levels.push_back(level);
    }
  }
  std::string full;
  for (std::string_view level : levels) full.append("/").append(level);
  return full.empty() ? "/" : full;
}

// The process id in the temporary's name `name`, or 0 when `name` is no
// temporary's name.
pid_t TemporaryOwner(std::string_view name) {
  if (!name.starts_with(kTemporaryPrefix) ||
      !name.ends_with(kTemporarySuffix)) {
    return 0;
  }
  name.remove_prefix(kTemporaryPrefix.size());
  pid_t pid = 0;
  const auto [end, ec] =
      std::from_chars(name.data(), name.data() + name.size(), pid);
  if (ec != std::errc() || end == name.data() + name.size() || *end != '-') {
    return 0;
  }
  return pid > 0 ? pid : 0;
}

// True when the process `pid` is still there (a process of another user
// counts: it is there, only not ours to signal).
bool ProcessAlive(pid_t pid) { return ::kill(pid, 0) == 0 || errno == EPERM; }

// Owns a file descriptor; closes it on destruction.
class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  int release() {
    int fd = fd_;
    fd_ = -1;
    return fd;
  }
  void reset(int fd) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }

 private:
  int fd_;
};

bool IsRegularFd(int fd) {
  struct stat st;
  return ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
}

// True when `native` still names the file open as `fd`.
bool NamesFile(const std::string& native, int fd) {
  struct stat named;
  struct stat open;
  return ::stat(native.c_str(), &named) == 0 && ::fstat(fd, &open) == 0 &&
         named.st_dev == open.st_dev && named.st_ino == open.st_ino;
}

// Opens `native` and takes the advisory lock `lock` without waiting; refuses
// anything but a regular file. O_NONBLOCK keeps a FIFO from blocking the
// open; it does not change how a regular file is read or written.
ErrorCode OpenLocked(const std::string& native, int flags, int lock, Fd* out) {
  Fd fd(
      ::open(native.c_str(), flags | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666));
  if (fd.get() < 0) return CodeFromErrno(errno);
  if (!IsRegularFd(fd.get())) return kAccessDenied;
  if (::flock(fd.get(), lock | LOCK_NB) != 0) {
    return errno == EWOULDBLOCK ? kFileIsLocked : CodeFromErrno(errno);
  }
  int fl = ::fcntl(fd.get(), F_GETFL);
  if (fl >= 0) ::fcntl(fd.get(), F_SETFL, fl & ~O_NONBLOCK);
  out->reset(fd.release());
  return kOk;
}

class PosixSequentialFile final : public SequentialFile {
 public:
  explicit PosixSequentialFile(int fd) : fd_(fd) {
#ifdef POSIX_FADV_SEQUENTIAL
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
#endif
  }

  Status Read(char* scratch, std::size_t n, std::size_t* got) override {
    *got = 0;
    while (true) {
      ssize_t r = ::read(fd_.get(), scratch, n);
      if (r >= 0) {
        *got = static_cast<std::size_t>(r);
        return kOk;
      }
      if (errno != EINTR) return CodeFromErrno(errno);
    }
  }

 private:
  Fd fd_;
};

// Reserves disk blocks ahead of the data when a file grows large, so that
// the file system maps a large extent once instead of a few blocks on every
// write. The reservation lies past the end of the file (the size shows only
// what was written) and what is left of it is released at Close. Small files
// never reserve anything, and neither does a file on a disk that is nearly
// full: there a reservation could take the room another file needs.
class Preallocator {
 public:
  static constexpr off_t kStart = 1 << 20;     // first reservation at 1 MiB
  static constexpr off_t kMaxStep = 64 << 20;  // never more than this ahead

  // Called before `n` more bytes go to `fd`, which holds `written` bytes.
  void Before(int fd, off_t written, std::size_t n) {
    const off_t end = written + static_cast<off_t>(n);
    if (!enabled_ || end <= reserved_ || end < kStart) return;
    // Ahead by as much as the file holds already: the number of calls grows
    // with the logarithm of the size, the unused tail stays bounded.
    const off_t step = std::min(std::max(end, kStart), kMaxStep);
    const off_t from = std::max(reserved_, written);
#ifdef FALLOC_FL_KEEP_SIZE
    if (PlentyOfRoom(fd, end - from + step) &&
        ::fallocate(fd, FALLOC_FL_KEEP_SIZE, from, end - from + step) == 0) {
      reserved_ = end + step;
      return;
    }
#else
    (void)fd;
    (void)from;
#endif
    // No support, or no room: the writes themselves will say so. A
    // reservation that failed part way may still hold some blocks, so the
    // whole range counts as reserved and is released at Close.
    reserved_ = end + step;
    enabled_ = false;
  }

  // Releases the reservation past `written` bytes. Cutting a file to the
  // size it has drops the blocks reserved past its end.
  Status Release(int fd, off_t written) {
    if (reserved_ <= written) return kOk;
    reserved_ = 0;
    return ::ftruncate(fd, written) == 0 ? kOk : CodeFromErrno(errno);
  }

  // The file was cut short, and with it every reservation.
  void Forget() { reserved_ = 0; }

 private:
  // True when the disk of `fd` has many times `bytes` free.
  static bool PlentyOfRoom(int fd, off_t bytes) {
    struct statvfs disk;
    if (::fstatvfs(fd, &disk) != 0) return false;
    const unsigned long long free_bytes =
        static_cast<unsigned long long>(disk.f_bavail) * disk.f_frsize;
    return free_bytes / kRoomFactor > static_cast<unsigned long long>(bytes);
  }
  static constexpr unsigned long long kRoomFactor = 16;

  bool enabled_ = true;
  off_t reserved_ = 0;
};

class PosixWritableFile final : public WritableFile {
 public:
  explicit PosixWritableFile(int fd) : fd_(fd) {}
  ~PosixWritableFile() override {
    // Only an unclosed file gets here, and its owner has given up on it.
    (void)Close();
  }

  Status Append(std::string_view data) override {
    if (fd_ < 0) return kFileNotOpen;
    reserve_.Before(fd_, written_, data.size());
    while (!data.empty()) {
      ssize_t w = ::write(fd_, data.data(), data.size());
      if (w < 0) {
        if (errno == EINTR) continue;
        return CodeFromErrno(errno);
      }
      written_ += w;
      data.remove_prefix(static_cast<std::size_t>(w));
    }
    return kOk;
  }

  Status Truncate(std::uint64_t size) override {
    if (fd_ < 0) return kFileNotOpen;
    const off_t at = static_cast<off_t>(size);
    // Cutting the file drops the blocks reserved past its end too.
    if (::ftruncate(fd_, at) != 0) return CodeFromErrno(errno);
    reserve_.Forget();
    if (::lseek(fd_, at, SEEK_SET) != at) return CodeFromErrno(errno);
    written_ = at;
    return kOk;
  }

  Status Close() override {
    if (fd_ < 0) return kOk;
    Status result = reserve_.Release(fd_, written_);
    if (::close(fd_) != 0 && result.ok()) result = CodeFromErrno(errno);
    fd_ = -1;
    return result;
  }

 private:
  int fd_;
  off_t written_ = 0;
  Preallocator reserve_;
};

// Boxes are answered when the standard input is a terminal; on a terminal
// the standard error's width wraps their text, elsewhere it stays exact.
ConsoleStyle ConsoleStyleNow() {
  ConsoleStyle style;
  style.interactive = ::isatty(0) == 1;
  struct winsize size {};
  if (::isatty(2) == 1 && ::ioctl(2, TIOCGWINSZ, &size) == 0 &&
      size.ws_col > 20) {
    style.width = static_cast<std::size_t>(size.ws_col) - 1;
  }
  return style;
}

class PosixEnv final : public Env {
 public:
  explicit PosixEnv(std::string tail)
      : tail_(std::move(tail)),
        random_(std::random_device{}()),
        names_(std::random_device{}()) {}

  Status OpenForReading(std::string_view path,
                        std::unique_ptr<SequentialFile>* file) override {
    Fd fd;
    ErrorCode code = OpenLocked(NativePath(path), O_RDONLY, LOCK_SH, &fd);
    if (code != kOk) return Status(code, path);
    *file = std::make_unique<PosixSequentialFile>(fd.release());
    return kOk;
  }

  Status CreateForWriting(std::string_view path,
                          std::unique_ptr<WritableFile>* file) override {
    return Status(CreateCode(path, file), path);
  }

  Status DeleteFile(std::string_view path) override {
    return Status(DeleteCode(path), path);
  }

  Status CopyFile(std::string_view from, std::string_view to) override {
    Fd source;
    ErrorCode code = OpenLocked(NativePath(from), O_RDONLY, LOCK_SH, &source);
    if (code != kOk) return Status(code, from);
    // A target that leads to the source itself would replace it with what
    // is read of it while it goes: refused, the source stays as it is.
    struct stat source_stat;
    struct stat target_stat;
    if (::fstat(source.get(), &source_stat) == 0 &&
        ::stat(NativePath(to).c_str(), &target_stat) == 0 &&
        source_stat.st_dev == target_stat.st_dev &&
        source_stat.st_ino == target_stat.st_ino) {
      return Status(kAccessDenied, to);
    }
    std::string temporary;
    std::unique_ptr<WritableFile> target;
    if (Status made = CreateTemporary(to, &temporary, &target); !made.ok()) {
      return made;
    }
    code = CopyThroughWriter(source.get(), std::move(target));
    if (code == kOk) code = ReplaceFile(temporary, to).code();
    // A half-written copy is worse than none.
    if (code != kOk) ::unlink(NativePath(temporary).c_str());
    return Status(code, to);
  }

  Status CreateTemporary(std::string_view path, std::string* temporary,
                         std::unique_ptr<WritableFile>* file) override {
    const std::string native = NativePath(path);
    struct stat st;
    if (native.empty() || native.back() == '/') {
      return Status(kAccessDenied, path);
    }
    if (::lstat(native.c_str(), &st) == 0) {
      if (!S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode)) {
        return Status(kAccessDenied, path);
      }
    } else if (errno != ENOENT) {
      return Status(CodeFromErrno(errno), path);
    }
    const std::string_view folder = FolderPart(path);
    RemoveStaleTemporaries(folder);
    for (int attempt = 0; attempt < 100; ++attempt) {
      std::string name(folder);
      name.append(kTemporaryPrefix).append(std::to_string(::getpid()));
      char hex[17];
      std::snprintf(hex, sizeof hex, "%016llx",
                    static_cast<unsigned long long>(Draw(names_)));
      name.append("-").append(hex).append(kTemporarySuffix);
      // O_EXCL with O_NOFOLLOW: a new file, never an existing one or the
      // target of a link planted under the name.
      Fd fd(::open(
          NativePath(name).c_str(),
          O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY,
          0666));
      if (fd.get() < 0) {
        if (errno == EEXIST) continue;
        return Status(CodeFromErrno(errno), path);
      }
      // Held while it is written: a run that tidies up never takes it for
      // a stale one.
      (void)::flock(fd.get(), LOCK_EX | LOCK_NB);
      *temporary = std::move(name);
      *file = std::make_unique<PosixWritableFile>(fd.release());
      return kOk;
    }
    return Status(kAccessDenied, path);
  }

  Status ReplaceFile(std::string_view from, std::string_view to) override {
    const std::string source = NativePath(from);
    const std::string target = NativePath(to);
    // A file at `to` is exchanged with the new one in one step, and then
    // removed under the name the new one had. Renamed straight over it,
    // ext4 (auto_da_alloc) would write all of the new file out at once,
    // which costs a large output a third of its run; the exchange does not,
    // and the name never stands empty or holds a part of a file. A run
    // killed after the exchange leaves the old file as a temporary that a
    // later run removes. Where the file system cannot exchange, the new
    // file is renamed over the old. A link is replaced itself; a folder
    // stays and fails the rename (EISDIR).
    struct stat st;
    if (::lstat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
        ::renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, target.c_str(),
                    RENAME_EXCHANGE) == 0) {
      (void)::unlink(source.c_str());  // the old file; tidying only
      return kOk;
    }
    return Status(::rename(source.c_str(), target.c_str()) == 0
                      ? kOk
                      : CodeFromErrno(errno),
                  to);
  }

  Status RemoveName(std::string_view path) override {
    const std::string native = NativePath(path);
    struct stat st;
    if (::lstat(native.c_str(), &st) != 0) {
      return Status(CodeFromErrno(errno), path);
    }
    if (!S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode)) {
      return Status(kAccessDenied, path);
    }
    return Status(::unlink(native.c_str()) == 0 ? kOk : CodeFromErrno(errno),
                  path);
  }

  // A temporary is stale when its process is gone and no one holds it
  // (the lock also covers a process of another pid namespace).
  void RemoveStaleTemporaries(std::string_view folder) override {
    const std::string native = folder.empty() ? "." : NativePath(folder);
    DIR* dir = ::opendir(native.c_str());
    if (dir == nullptr) return;
    const pid_t self = ::getpid();
    while (const dirent* entry = ::readdir(dir)) {
      const pid_t owner = TemporaryOwner(entry->d_name);
      if (owner == 0 || owner == self || ProcessAlive(owner)) continue;
      Fd fd(::openat(::dirfd(dir), entry->d_name,
                     O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
      if (fd.get() < 0 || !IsRegularFd(fd.get()) ||
          ::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
        continue;
      }
      (void)::unlinkat(::dirfd(dir), entry->d_name, 0);  // tidying only
    }
    ::closedir(dir);
  }

  Status GetFileId(std::string_view path, FileId* id) override {
    struct stat st;
    if (::stat(NativePath(path).c_str(), &st) != 0) {
      return Status(CodeFromErrno(errno), path);
    }
    *id = FileId{static_cast<std::uint64_t>(st.st_dev),
                 static_cast<std::uint64_t>(st.st_ino)};
    return kOk;
  }

  std::string FullPath(std::string_view path) override {
    return LexicalFullPath(CurrentDirectory(), path);
  }

  Status CreateFolder(std::string_view path) override {
    return Status(::mkdir(NativePath(path).c_str(), 0777) == 0
                      ? kOk
                      : CodeFromErrno(errno),
                  path);
  }

  std::string CurrentDirectory() override {
    std::vector<char> buffer(4096);
    while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
      if (errno != ERANGE) return std::string();
      buffer.resize(buffer.size() * 2);
    }
    return std::string(buffer.data());
  }

  std::string CommandTail() override { return tail_; }

  LocalTime Now() override {
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    ::localtime_r(&now, &tm);
    return LocalTime{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                     tm.tm_hour,        tm.tm_min,     tm.tm_sec};
  }

  std::int64_t RandomBetween(std::int64_t low, std::int64_t high) override {
    const std::lock_guard<std::mutex> lock(random_mutex_);
    return std::uniform_int_distribution<std::int64_t>(low, high)(random_);
  }

  int ShowMessageBox(const MessageBox& box) override {
    return ShowConsoleBox(box, std::cerr, std::cin, ConsoleStyleNow());
  }

  // The last box: on a terminal it waits for Enter, like any box, so the
  // reason for the end stays on the screen; without one it returns at once.
  void ShowFinalBox(std::string_view final_text) override {
    MessageBox box{"Vellaro", std::string(final_text), BoxIcon::kStop,
                   BoxButtons::kOk, kAnswerOk};
    ShowConsoleBox(box, std::cerr, std::cin, ConsoleStyleNow());
  }

  void RestorePointer() override {}

  std::string NativeFileName(std::string_view path) override {
    return NativePath(path);
  }

 private:
  // CreateForWriting without the path.
  static ErrorCode CreateCode(std::string_view path,
                              std::unique_ptr<WritableFile>* file) {
    std::string native = NativePath(path);
    struct stat st;
    if (::stat(native.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
      return kAccessDenied;
    }
    Fd fd;
    ErrorCode code = OpenLocked(native, O_WRONLY | O_CREAT, LOCK_EX, &fd);
    if (code != kOk) return code;
    // Between the open and the lock another holder may have deleted the
    // file (to make its own): the lock is then on a file that no name leads
    // to, and all that is written to it would be lost. That file counts as
    // held by the other.
    if (!NamesFile(native, fd.get())) return kFileIsLocked;
    // Emptied only now that the lock is ours: a file another holder is
    // writing is never cut short. A file that is empty already is left
    // alone: on ext4 a truncation, even of an empty file, makes the close
    // write all the new contents back to disk at once, which costs a large
    // message file a third of its run.
    struct stat opened;
    if (::fstat(fd.get(), &opened) != 0) return CodeFromErrno(errno);
    if (opened.st_size > 0 && ::ftruncate(fd.get(), 0) != 0) {
      return CodeFromErrno(errno);
    }
    *file = std::make_unique<PosixWritableFile>(fd.release());
    return kOk;
  }

  // DeleteFile without the path.
  static ErrorCode DeleteCode(std::string_view path) {
    std::string native = NativePath(path);
    struct stat st;
    if (::lstat(native.c_str(), &st) != 0) return CodeFromErrno(errno);
    if (S_ISLNK(st.st_mode)) {
      return ::unlink(native.c_str()) == 0 ? kOk : CodeFromErrno(errno);
    }
    if (!S_ISREG(st.st_mode)) return kAccessDenied;
    Fd fd;
    ErrorCode code = OpenLocked(native, O_RDONLY, LOCK_EX, &fd);
    if (code == kFileIsLocked) return code;
    // Without read permission the lock cannot be tested; the unlink then
    // follows the folder's permissions alone.
    return ::unlink(native.c_str()) == 0 ? kOk : CodeFromErrno(errno);
  }

  // Copies what is left of `source` to `target` and closes it. Each block
  // is read straight into the writer's buffer and written whole once full;
  // large blocks let the kernel fill the target in large pieces. (This is
  // faster than copy_file_range, which moves small pieces at a time.)
  static ErrorCode CopyThroughWriter(int source,
                                     std::unique_ptr<WritableFile> target) {
    BufferedWriter out(std::move(target));
    ErrorCode code = kOk;
    while (out.ok()) {
      const std::span<char> room = out.Room(BufferedWriter::kCapacity);
      const ssize_t got = ::read(source, room.data(), room.size());
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) {
        if (got < 0) code = CodeFromErrno(errno);
        break;
      }
      out.Commit(static_cast<std::size_t>(got));
    }
    const Status closed = out.Close();
    return code != kOk ? code : closed.code();
  }

  std::string tail_;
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

Env* NativeEnv(int argc, char** argv) {
  static PosixEnv* env = new PosixEnv(JoinArguments(argc, argv));
  return env;
}

}  // namespace vellaro

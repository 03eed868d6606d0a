// The runtime environment: everything the program needs from the operating
// system, behind one interface.
//
// Env is the only way the rest of the program reaches files, folders, the
// command line, the clock, random numbers and the user. Each OS
// has one backend (posix_env.cc, and a Win32 one); tests use MemEnv, an
// in-memory double with fault injection. Operations report failures as
// Status values that name the path concerned; no exception leaves the
// runtime.
//
// Paths are texts in the program's own form: a backslash and a slash both
// separate levels. Backends translate to the native form at this boundary.

#ifndef VELLARO_ENV_ENV_H_
#define VELLARO_ENV_ENV_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "base/file.h"
#include "base/status.h"

namespace vellaro {

// Local date and time, as a person reads it off a clock.
struct LocalTime {
  int year = 0;    // four digits
  int month = 0;   // 1..12
  int day = 0;     // 1..31
  int hour = 0;    // 0..23
  int minute = 0;  // 0..59
  int second = 0;  // 0..59
};

enum class BoxIcon { kExclamation, kQuestion, kStop };
enum class BoxButtons { kOk, kYesNo };

// The values a message box answers with, one per button.
enum BoxAnswer : int { kAnswerOk = 1, kAnswerYes = 2, kAnswerNo = 4 };

// A modal message box: what it shows and which button is the default.
struct MessageBox {
  std::string title;
  std::string text;
  BoxIcon icon = BoxIcon::kExclamation;
  BoxButtons buttons = BoxButtons::kOk;
  int default_answer = kAnswerOk;
};

// The identity of a file: two names lead to one file exactly when their
// identities are equal (the device and inode number; on Windows the volume
// serial number and the file index).
struct FileId {
  std::uint64_t volume = 0;
  std::uint64_t file = 0;
  friend bool operator==(const FileId&, const FileId&) = default;
};

// The names of temporaries: "<kTemporaryPrefix><process id>-<random
// hex><kTemporarySuffix>", so that a later run recognises them and knows
// whose they are.
inline constexpr std::string_view kTemporaryPrefix = ".vellaro-";
inline constexpr std::string_view kTemporarySuffix = ".tmp";

// Env: the operating-system boundary. One object per process (NativeEnv)
// or per test (MemEnv). Each method states its contract; failures are
// Status values holding the code and the path of the file or folder that
// failed, never exceptions. Methods may be called from several threads at
// once (the portable draft writes its PDF beside the message).
class Env {
 public:
  virtual ~Env() = default;

  // Opens the regular file `path` for reading, with other writers denied:
  // other readers may open it too, but no open for writing succeeds while it
  // is held, and the open fails when another holder is writing the file.
  // Folders, devices and other non-regular files are refused.
  // Errors: kFileNotFound, kPathNotFound, kAccessDenied, kFileIsLocked.
  virtual Status OpenForReading(std::string_view path,
                                std::unique_ptr<SequentialFile>* file) = 0;

  // Creates `path` (or empties the existing regular file) and opens it for
  // writing with other writers denied. A file that another holder has open
  // is left untouched and gives kFileIsLocked; a folder, device or other
  // non-regular file gives kAccessDenied.
  virtual Status CreateForWriting(std::string_view path,
                                  std::unique_ptr<WritableFile>* file) = 0;

  // Deletes the file `path`. Only a file: a folder, a device or another
  // non-regular file is never removed (kAccessDenied), nor is a file that
  // another holder has open (kFileIsLocked).
  virtual Status DeleteFile(std::string_view path) = 0;

  // Copies the file `from` to `to`, replacing an existing target file. The
  // target is written under the same rules as CreateForWriting, so a copy
  // onto its own source fails and leaves the source intact.
  virtual Status CopyFile(std::string_view from, std::string_view to) = 0;

  // Creates a new, empty file in the folder of `path`, under a temporary
  // name of its own (kTemporaryPrefix, this process's id, a random number,
  // kTemporarySuffix), opens it for writing and sets `*temporary` to its
  // path. The file is created exclusively: never through an existing name
  // or a link. Nothing is created when `path` cannot take a file: a folder,
  // device or other non-file standing at `path` gives kAccessDenied; a
  // missing folder the system's error for it (kFileNotFound on POSIX,
  // kPathNotFound on Windows). A file or a link at `path` is no
  // obstacle: ReplaceFile puts the temporary in its place.
  virtual Status CreateTemporary(std::string_view path, std::string* temporary,
                                 std::unique_ptr<WritableFile>* file) = 0;

  // Renames the file `from` to `to`, both in one folder: `to` names the
  // whole new file at once, never a part of it. A file or link at `to` is
  // replaced (a link itself, never what it points to); processes that hold
  // the old file open keep reading it. (The POSIX backend exchanges the two
  // files in one step and then removes the old one under the name the new
  // one had.) A folder at `to` is never replaced (kAccessDenied). On failure
  // `from` stays as it was.
  virtual Status ReplaceFile(std::string_view from, std::string_view to) = 0;

  // Removes the name `path` of a file or a link (never what a link points
  // to), also while other processes hold the file open: they keep what
  // they opened. A folder, device or other non-file is never removed
  // (kAccessDenied). Where the system refuses to remove a file in use
  // (Windows), kFileIsLocked.
  virtual Status RemoveName(std::string_view path) = 0;

  // Removes the temporaries (see CreateTemporary) in `folder` whose
  // processes are gone: runs killed before they put their files in place.
  // Temporaries of running processes are left alone. Failures are ignored:
  // this only tidies up.
  virtual void RemoveStaleTemporaries(std::string_view folder) = 0;

  // Sets `*id` to the identity of the file that `path` leads to, links
  // followed. Errors: kFileNotFound, kPathNotFound (nothing there, or a
  // link that leads nowhere), kAccessDenied.
  virtual Status GetFileId(std::string_view path, FileId* id) = 0;

  // `path` as a full path in one form: relative paths from the current
  // directory, separators unified, "." and ".." levels resolved by their
  // text, and on a system whose names ignore case, in one case. Two paths
  // of one place give the same text, as far as the text can tell.
  virtual std::string FullPath(std::string_view path) = 0;

  // Creates the one folder `path`; its parent must exist. A trailing
  // separator is allowed. An existing folder gives kAccessDenied.
  virtual Status CreateFolder(std::string_view path) = 0;

  // The full path of the current directory in its long form, with no
  // trailing separator except for a root.
  virtual std::string CurrentDirectory() = 0;

  // The command line less the program's own name, unchanged otherwise.
  virtual std::string CommandTail() = 0;

  // The local date and time now.
  virtual LocalTime Now() = 0;

  // A pseudo-random whole number in [low, high], both included.
  virtual std::int64_t RandomBetween(std::int64_t low, std::int64_t high) = 0;

  // Shows `box` modally and returns the answer of the button pressed. Where
  // no one can answer, returns the box's default answer at once.
  virtual int ShowMessageBox(const MessageBox& box) = 0;

  // ShowFinalBox: shows `final_text` in the program's last box (stop icon,
  // OK). It only shows the box: the caller then returns straight to the
  // main procedure, which ends the program with exit code 0; open files
  // close as their owners unwind.
  virtual void ShowFinalBox(std::string_view final_text) = 0;

  // Sets the mouse pointer back to the normal arrow (nothing on a system
  // without a pointer of the program's own).
  virtual void RestorePointer() = 0;

  // The path `path` in the native form of the system, as UTF-8 text, for
  // code that opens the file through a library of its own (the keyed-file
  // driver).
  virtual std::string NativeFileName(std::string_view path) = 0;
};

// The backend of the OS the program was built for, reading its command line
// from `argc` and `argv`. The Env lives for the rest of the process.
Env* NativeEnv(int argc, char** argv);

}  // namespace vellaro

#endif  // VELLARO_ENV_ENV_H_

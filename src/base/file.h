// The files Env opens: read front to back, or written by appending.
//
// The interfaces live below Env so that the writers over them (BufferedWriter,
// LineWriter) need nothing of the operating-system layer. Failures are
// Status values.

#ifndef VELLARO_BASE_FILE_H_
#define VELLARO_BASE_FILE_H_

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/status.h"

namespace vellaro {

// A file opened for reading from its first byte to its end.
class SequentialFile {
 public:
  virtual ~SequentialFile() = default;

  // Reads up to `n` bytes into `scratch` and sets `*got` to the number read;
  // `*got` is 0 only at the end of the file. Returns OK, or the code of a
  // failed read (callers treat a failed read as the end of the data).
  virtual Status Read(char* scratch, std::size_t n, std::size_t* got) = 0;
};

// A file opened for writing; data is appended at its end.
class WritableFile {
 public:
  virtual ~WritableFile() = default;

  // Appends `data`. Returns OK or the code of the failed write (a full disk
  // among them). The backend does not buffer: callers hand it large blocks.
  virtual Status Append(std::string_view data) = 0;

  // Cuts the file back to its first `size` bytes (at most what was
  // appended); later appends go on from there. Returns OK or the code of
  // the failure.
  virtual Status Truncate(std::uint64_t size) = 0;

  // Releases the file. Returns OK or the code of a failure that only the
  // close revealed. Destroying an unclosed file closes it silently.
  virtual Status Close() = 0;
};

}  // namespace vellaro

#endif  // VELLARO_BASE_FILE_H_

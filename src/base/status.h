// Status: the outcome of an operation of the platform layer and above.
//
// A Status is an ErrorCode and, for a failure, the path of the file or
// folder it concerns (when the operation had one). Success carries nothing
// and allocates nothing, so returning Status where an int code was returned
// costs the same; only a failure with a path holds a copy of the path.
// Status is [[nodiscard]]: a result that is ignored on purpose is cast to
// void with the reason next to it.

#ifndef VELLARO_BASE_STATUS_H_
#define VELLARO_BASE_STATUS_H_

#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>

#include "base/error_codes.h"

namespace vellaro {

// Status: an ErrorCode (kOk for success) and the path of a failure.
class [[nodiscard]] Status {
 public:
  // Success.
  Status() = default;
  // A result with `code` and no path; implicit, so that `return
  // kFileNotFound;` reads as what it is.
  Status(ErrorCode code) : code_(code) {}  // NOLINT(runtime/explicit)
  // A result with `code` about `path`; the path is kept only for a failure.
  Status(ErrorCode code, std::string_view path);

  Status(const Status& other);
  Status& operator=(const Status& other);
  Status(Status&&) noexcept = default;
  Status& operator=(Status&&) noexcept = default;

  bool ok() const { return code_ == kOk; }
  ErrorCode code() const { return code_; }
  // The path the failure concerns; empty for success or when none is known.
  std::string_view path() const {
    return path_ ? std::string_view(*path_) : std::string_view();
  }

  // The same result about `path`, unless it is a success or names a path
  // already.
  Status WithPath(std::string_view path) &&;

  // "OK", or the code's text and number and the path, e.g. "File Not Found
  // (2): KQ/11.WMF". For diagnostics; warnings use their own wording.
  std::string ToString() const;

  friend bool operator==(const Status& status, ErrorCode code) {
    return status.code_ == code;
  }

 private:
  ErrorCode code_ = kOk;
  std::unique_ptr<std::string> path_;  // null for success and no path
};

std::ostream& operator<<(std::ostream& out, const Status& status);

}  // namespace vellaro

#endif  // VELLARO_BASE_STATUS_H_

/*
 * Implements Status. A heap copy of the path is kept only for a failure given a non-empty path.
 * Copying duplicates that string, so each Status owns its own copy, and WithPath and ToString read
 * it back.
 */
#include "base/status.h"

#include <ostream>

#include "base/error_text.h"
#include "base/text.h"

namespace vellaro {

Status::Status(ErrorCode code, std::string_view path) : code_(code) {
  if (code != kOk && !path.empty()) path_ = std::make_unique<std::string>(path);
}

Status::Status(const Status& other) : code_(other.code_) {
  if (other.path_) path_ = std::make_unique<std::string>(*other.path_);
}

Status& Status::operator=(const Status& other) {
  if (this != &other) {
    code_ = other.code_;
    // Assigning from a Status without a path resets path_, so no path from the earlier value
    // survives.
    path_ = other.path_ ? std::make_unique<std::string>(*other.path_) : nullptr;
  }
  return *this;
}

Status Status::WithPath(std::string_view path) && {
  // A success, or a failure that already names a path, is moved out unchanged; otherwise a new
  // Status is built, which keeps no path when `path` is empty.
  if (ok() || path_) return std::move(*this);
  return Status(code_, path);
}

std::string Status::ToString() const {
  if (ok()) return "OK";
  std::string text =
      ErrorText(code_) + " (" + Decimal(ErrorNumber(code_)) + ")";
  if (path_) text.append(": ").append(*path_);
  return text;
}

std::ostream& operator<<(std::ostream& out, const Status& status) {
  return out << status.ToString();
}

}  // namespace vellaro

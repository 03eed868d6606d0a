// Error codes of the runtime.
//
// Every runtime operation reports its outcome as one of these codes (inside
// a Status, base/status.h): kOk for success, a small number naming the
// failure otherwise. The numbers are the ones the standard warnings show to
// a user ("File Not Found (2)"), so they are part of the program's
// observable behaviour and must not be renumbered.

#ifndef VELLARO_BASE_ERROR_CODES_H_
#define VELLARO_BASE_ERROR_CODES_H_

namespace vellaro {

// Scoped, so that a code never mixes with other numbers unnoticed; its
// names are brought into the namespace below, as `kFileNotFound` reads
// better than `ErrorCode::kFileNotFound` at every use.
enum class ErrorCode : int {
  kOk = 0,
  kFileNotFound = 2,
  kPathNotFound = 3,
  kTooManyOpenFiles = 4,
  kAccessDenied = 5,
  kInsufficientMemory = 8,
  kFileIsLocked = 32,
  kRecordNotAvailable = 33,  // no more records
  kRecordNotFound = 35,
  kInvalidDataFile = 36,
  kFileNotOpen = 37,
  kKeyFileMustBeRebuilt = 46,
  kInvalidRecordDeclaration = 47,
  kFileAlreadyOpen = 52,
  kFileSystemError = 90,  // an operating-system error reported by a driver
  kEvaluationFailed = 800,
  kUnknownName = 801,
};
using enum ErrorCode;

// The number a warning shows for `code`.
constexpr int ErrorNumber(ErrorCode code) { return static_cast<int>(code); }

}  // namespace vellaro

#endif  // VELLARO_BASE_ERROR_CODES_H_

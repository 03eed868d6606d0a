// BufferedWriter: collects small appends into large writes.
//
// Every output file of the program (the message file, the RTF document, a
// copy) is written through one BufferedWriter, so that producing a byte costs a
// memcpy, not a virtual call or a system call. The first failed write is
// remembered; later appends are dropped and `ok()` turns false, so callers
// may check once per section instead of once per byte.
//
// A full buffer is written at once, in one call, by the caller: large
// blocks let the kernel fill its page cache in large pieces, which matters
// more than anything else for large outputs. (Writing full blocks behind on
// a second thread while the next one fills was measured on a whole run of
// 550 MB of output and gained nothing beyond the noise, so no thread.)

#ifndef VELLARO_BASE_BUFFERED_WRITER_H_
#define VELLARO_BASE_BUFFERED_WRITER_H_

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

#include "base/file.h"
#include "base/status.h"

namespace vellaro {

// ByteSink: receives a copy of every byte a BufferedWriter writes, in order,
// one large block at a time.
class ByteSink {
 public:
  virtual ~ByteSink() = default;
  virtual void Take(std::string_view data) = 0;
};

// BufferedWriter: the one writer of an output file. Appends are copies into
// a 1 MiB buffer; the first failed write is kept and ends all writing;
// Flush and Close report on every byte appended before them.
class BufferedWriter {
 public:
  static constexpr std::size_t kCapacity = 1024 * 1024;

  explicit BufferedWriter(std::unique_ptr<WritableFile> file);
  ~BufferedWriter();  // closes the file when Close() was not called

  BufferedWriter(const BufferedWriter&) = delete;
  BufferedWriter& operator=(const BufferedWriter&) = delete;

  // Appends `data`. (std::copy, unlike memcpy, takes the null pointer of an
  // empty view.)
  void Append(std::string_view data) {
    if (data.size() <= kCapacity - used_) {
      std::copy(data.begin(), data.end(), buffer_.get() + used_);
      used_ += data.size();
    } else {
      AppendSlow(data);
    }
  }

  // Makes room for `n` bytes (n <= kCapacity) and returns where to put them;
  // Commit(n) then adds them. Lets encoders write straight into the buffer.
  char* Reserve(std::size_t n) {
    if (n > kCapacity - used_) HandOff();
    return buffer_.get() + used_;
  }
  void Commit(std::size_t n) { used_ += n; }

  // The free part of the buffer, handed on first when less than `n` bytes
  // (n <= kCapacity) are free. Encoders fill as many whole lines as fit and
  // Commit the bytes they used, so a block of lines costs one call.
  std::span<char> Room(std::size_t n) {
    if (n > kCapacity - used_) HandOff();
    return std::span<char>(buffer_.get() + used_, kCapacity - used_);
  }

  // Writes the buffered bytes to the file: every byte appended so far has
  // then been written (or a write failed).
  void Flush();

  // Flushes and closes the file. Returns OK, or the first error of any
  // write or of the close. Safe to call once; later appends are dropped.
  Status Close();

  // Every byte appended from now on also goes to `tap` (null: none), in
  // blocks, when it leaves the buffer for the file.
  void set_tap(ByteSink* tap) { tap_ = tap; }

  // The bytes appended so far.
  std::uint64_t size() const { return handed_ + used_; }

  // Takes back every byte appended after the first `size` (size <= size()):
  // from the buffer, and from the file when they were written already.
  // A write that failed after `size` is taken back with them: once the file
  // is cut back the writer is sound again (a full disk that the bytes taken
  // back had filled is no failure of what stays). A failure to cut the file
  // counts as a failed write. (A tap has seen those bytes already.)
  void Rewind(std::uint64_t size);

  // True while no write has failed.
  bool ok() const { return error_ == kOk; }
  ErrorCode error() const { return error_; }

 private:
  void AppendSlow(std::string_view data);

  // Writes the buffer to the file and empties it.
  void HandOff();
  // Counts `data` as gone to the file and shows it to the tap.
  void Leaving(std::string_view data);
  // Writes `data` to the file unless a write failed before.
  void WriteNow(std::string_view data);

  std::unique_ptr<WritableFile> file_;
  std::unique_ptr<char[]> buffer_;
  std::size_t used_ = 0;
  std::uint64_t handed_ = 0;   // bytes that left the buffer for the file
  std::uint64_t written_ = 0;  // bytes the file took without a failure
  ByteSink* tap_ = nullptr;
  ErrorCode error_ = kOk;
};

}  // namespace vellaro

#endif  // VELLARO_BASE_BUFFERED_WRITER_H_

#include "base/buffered_writer.h"

#include <cstring>
#include <utility>

namespace vellaro {

BufferedWriter::BufferedWriter(std::unique_ptr<WritableFile> file)
    : file_(std::move(file)), buffer_(new char[kCapacity]) {}

BufferedWriter::~BufferedWriter() {
  // A writer dropped unclosed was given up on by its owner: nobody is left
  // to hear how the close went.
  if (file_ != nullptr) (void)Close();
}

void BufferedWriter::Leaving(std::string_view data) {
  if (tap_ != nullptr && !data.empty()) tap_->Take(data);
  handed_ += data.size();
}

void BufferedWriter::WriteNow(std::string_view data) {
  if (data.empty() || file_ == nullptr || !ok()) return;
  const Status status = file_->Append(data);
  if (status.ok()) written_ += data.size();
  error_ = status.code();
}

void BufferedWriter::HandOff() {
  const std::string_view data(buffer_.get(), used_);
  Leaving(data);
  WriteNow(data);
  used_ = 0;
}

void BufferedWriter::Flush() { HandOff(); }

void BufferedWriter::AppendSlow(std::string_view data) {
  HandOff();
  if (data.size() >= kCapacity) {
    Leaving(data);
    WriteNow(data);
    return;
  }
  std::memcpy(buffer_.get(), data.data(), data.size());
  used_ = data.size();
}

void BufferedWriter::Rewind(std::uint64_t size) {
  if (size >= handed_) {
    used_ = static_cast<std::size_t>(
        std::min<std::uint64_t>(size - handed_, used_));
    return;
  }
  used_ = 0;
  handed_ = size;
  // Every write before the first failed one went through, so the file is
  // sound up to `written_`; a failure past `size` goes with what is cut.
  if (file_ == nullptr || written_ < size) return;
  const Status status = file_->Truncate(size);
  if (status.ok()) written_ = size;
  error_ = status.code();
}

Status BufferedWriter::Close() {
  if (file_ == nullptr) return error();
  Flush();
  const Status closed = file_->Close();
  if (ok()) error_ = closed.code();
  file_.reset();
  return error_;
}

}  // namespace vellaro

#include "render/png_parts.h"

#include <zlib.h>

#include <algorithm>
#include <new>
#include <system_error>
#include <utility>

#include "render/png_adler.h"
#include "render/png_deflate.h"

namespace vellaro::render {
namespace {

// Rows under this many bytes are compressed in one part: a second thread
// would cost more than it saves.
constexpr std::size_t kSplitBytes = 256 * 1024;
// The size a part aims at. Each part after the first begins a block of its
// own and primes its search with the 32 KiB before it.
constexpr std::size_t kPartBytes = 256 * 1024;

}  // namespace

std::vector<std::pair<std::size_t, std::size_t>> RowParts(std::size_t total,
                                                          std::size_t stride) {
  const std::size_t rows = stride == 0 ? 0 : total / stride;
  if (total < kSplitBytes || rows < 2) return {{0, total}};
  const std::size_t count =
      std::clamp<std::size_t>((total + kPartBytes / 2) / kPartBytes, 2, rows);
  const std::size_t per = (rows + count - 1) / count;  // rows a part
  std::vector<std::pair<std::size_t, std::size_t>> parts;
  for (std::size_t row = 0; row < rows; row += per) {
    parts.emplace_back(row * stride, std::min(rows, row + per) * stride);
  }
  parts.back().second = total;
  return parts;
}

RowCompressor::RowCompressor(const std::uint8_t* rows, std::size_t total,
                             std::size_t stride, bool second_thread)
    : rows_(rows),
      stride_(stride),
      parts_(second_thread ? RowParts(total, stride)
                           : std::vector<std::pair<std::size_t, std::size_t>>{
                                 {0, total}}) {
  done_.resize(parts_.size());
  if (!second_thread || parts_.size() < 2) return;
  try {
    worker_ = std::thread(&RowCompressor::Work, this);
  } catch (const std::system_error&) {
    // No thread to be had: Finish compresses every part.
  }
}

RowCompressor::~RowCompressor() { Stop(); }

void RowCompressor::Ready(std::size_t bytes) {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    const std::size_t before = final_parts_;
    while (final_parts_ < parts_.size() &&
           parts_[final_parts_].second <= bytes) {
      ++final_parts_;
    }
    if (final_parts_ == before) return;
  }
  more_.notify_one();
}

bool RowCompressor::TakePart(std::size_t* index) {
  if (stop_ || next_ >= final_parts_) return false;
  *index = next_++;
  return true;
}

void RowCompressor::Compress(std::size_t index) {
  const auto [begin, end] = parts_[index];
  CompressedRows& part = done_[index];
  try {
    // Each thread keeps its tables for the parts and pictures it compresses
    // next.
    thread_local MatchTables tables;
    DeflateRows(rows_, begin, end, stride_, index + 1 == parts_.size(),
                &part.bytes, &tables);
  } catch (const std::bad_alloc&) {
    part.bytes = {};
    const std::lock_guard<std::mutex> lock(mutex_);
    failed_ = true;
    return;
  }
  part.adler = Adler32(1, rows_ + begin, end - begin);
}

void RowCompressor::Work() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    std::size_t index = 0;
    if (TakePart(&index)) {
      lock.unlock();
      Compress(index);
      lock.lock();
    } else if (stop_) {
      return;
    } else {
      more_.wait(lock);
    }
  }
}

void RowCompressor::Stop() {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  more_.notify_one();
  if (worker_.joinable()) worker_.join();
}

bool RowCompressor::Finish(CompressedRows* out) {
  *out = {};
  Ready(parts_.back().second);
  for (;;) {
    std::size_t index = 0;
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      if (!TakePart(&index)) break;
    }
    Compress(index);
  }
  Stop();  // waits for the part the second thread is compressing
  if (failed_) return false;
  std::size_t size = 0;
  for (const CompressedRows& part : done_) size += part.bytes.size();
  try {
    out->bytes.reserve(size);
  } catch (const std::bad_alloc&) {
    return false;
  }
  uLong adler = done_.front().adler;
  for (std::size_t i = 0; i < parts_.size(); ++i) {
    const std::vector<std::uint8_t>& bytes = done_[i].bytes;
    out->bytes.insert(out->bytes.end(), bytes.begin(), bytes.end());
    if (i > 0) {
      adler = adler32_combine(adler, done_[i].adler,
                              z_off_t(parts_[i].second - parts_[i].first));
    }
  }
  out->adler = static_cast<std::uint32_t>(adler);
  return true;
}

}  // namespace vellaro::render

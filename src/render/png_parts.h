// Compressing a picture's filtered rows in parts, on the calling thread and
// one more, as the rows become final.
//
// A page drawn in bands has its rows final band by band, long before the
// last band is drawn: the parts below what is final are compressed on a
// second thread while the page is still being drawn, and only the parts of
// the last rows are left for the end, shared by both threads. How a
// picture is cut into parts depends on its size and on whether a second
// thread is asked for, never on whether one is had, so its bytes are the
// same on any machine. Without a second thread the rows are one part:
// each part costs a block of its own and a search started afresh, which
// only a second thread pays for.

#ifndef VELLARO_RENDER_PNG_PARTS_H_
#define VELLARO_RENDER_PNG_PARTS_H_

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace vellaro::render {

// Raw deflate data (no zlib header or check value) and the Adler-32 value
// of the bytes it holds.
struct CompressedRows {
  std::vector<std::uint8_t> bytes;
  std::uint32_t adler = 1;
};

// RowParts: the parts [first, second) the `total` bytes of filtered rows of
// `stride` bytes are compressed in: whole rows, some 256 KiB each; one part
// for less than 256 KiB.
std::vector<std::pair<std::size_t, std::size_t>> RowParts(std::size_t total,
                                                          std::size_t stride);

// RowCompressor: compresses the `total` bytes of filtered rows at `rows`
// (rows of `stride` bytes, the filter type first) by DeflateRows, part by
// part (RowParts). The caller keeps the buffer, and writes nothing below
// what it has marked final, until Finish has returned or the compressor is
// gone.
class RowCompressor {
 public:
  // With `second_thread`, the rows are compressed in parts (RowParts), on
  // a thread of its own as they become final (Ready) and at the end beside
  // the caller (or all of them at the end on the caller's thread when no
  // thread is to be had); without, in one part at the end.
  RowCompressor(const std::uint8_t* rows, std::size_t total, std::size_t stride,
                bool second_thread);
  // Stops the second thread after the part it is compressing, and waits
  // for it.
  ~RowCompressor();
  RowCompressor(const RowCompressor&) = delete;
  RowCompressor& operator=(const RowCompressor&) = delete;

  // Ready: the first `bytes` bytes of the rows are final; the parts they
  // hold whole may be compressed from now on.
  void Ready(std::size_t bytes);

  // Finish: compresses the parts not yet compressed, on this thread and the
  // second, and waits for all of them. `*out` gets the data of every part
  // in order, the last part ending the stream, and the check value of all
  // the rows. False when memory ran out on the way (`*out` is then empty).
  [[nodiscard]] bool Finish(CompressedRows* out);

 private:
  // Takes the next part that is final and not yet taken, if any (the lock
  // held).
  bool TakePart(std::size_t* index);
  // Compresses part `index` into its place.
  void Compress(std::size_t index);
  // The second thread: compresses parts as they become final, until told
  // to stop.
  void Work();
  void Stop();

  const std::uint8_t* rows_;
  std::size_t stride_;
  std::vector<std::pair<std::size_t, std::size_t>> parts_;
  std::vector<CompressedRows> done_;  // by part; each written by one thread

  std::mutex mutex_;
  std::condition_variable more_;  // a part became final, or stop
  std::size_t final_parts_ = 0;   // parts wholly final
  std::size_t next_ = 0;          // the next part to take
  bool stop_ = false;
  bool failed_ = false;  // memory ran out compressing a part
  std::thread worker_;
};

}  // namespace vellaro::render

#endif  // VELLARO_RENDER_PNG_PARTS_H_

// The read loop of the file encoders (base64 parts, hexadecimal pictures).

#ifndef VELLARO_ENCODE_FILE_BLOCKS_H_
#define VELLARO_ENCODE_FILE_BLOCKS_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <utility>

#include "base/buffered_writer.h"
#include "base/status.h"
#include "encode/paths.h"
#include "env/env.h"

namespace vellaro {

// The size of the blocks the encoders read: large enough that a call costs
// nothing next to the encoding, small enough to stay in the cache.
inline constexpr std::size_t kEncodeReadBlock = 64 * 1024;

// EncodeFileBlocks: opens the file the path field `path` names (FieldPath)
// for reading, other writers denied, and hands every block read to
// `encode(std::string_view)`, which appends its encoding to `out`.
//
// Returns OK at the end of the file, or the error of the open or of a read,
// with the path. A read error is no end of the file: the encoding would be
// cut short and pass for whole, so what was appended to `out` is taken back
// and the file counts as unreadable, as one that cannot be opened.
template <typename Encode>
Status EncodeFileBlocks(Env& env, std::string_view path, BufferedWriter& out,
                        Encode&& encode) {
  std::unique_ptr<SequentialFile> file;
  if (Status opened = env.OpenForReading(FieldPath(path), &file);
      !opened.ok()) {
    return opened;
  }
  const std::uint64_t start = out.size();
  std::unique_ptr<char[]> block(new char[kEncodeReadBlock]);
  while (true) {
    std::size_t got = 0;
    if (Status read = file->Read(block.get(), kEncodeReadBlock, &got);
        !read.ok()) {
      out.Rewind(start);
      return std::move(read).WithPath(path);
    }
    if (got == 0) return kOk;
    encode(std::string_view(block.get(), got));
  }
}

}  // namespace vellaro

#endif  // VELLARO_ENCODE_FILE_BLOCKS_H_

#include "mail/page_pictures.h"

#include <memory>

#include "mail/verbose.h"

namespace vellaro {

Status ReadPageBytes(Env& env, std::string_view path,
                     std::vector<std::uint8_t>* bytes, bool* too_large) {
  bytes->clear();
  *too_large = false;
  std::unique_ptr<SequentialFile> file;
  if (Status opened = env.OpenForReading(path, &file); !opened.ok()) {
    return opened;
  }
  constexpr std::size_t kBlock = 256 * 1024;
  while (true) {
    if (bytes->size() > kMaxDrawnPageBytes) {
      bytes->clear();
      *too_large = true;
      return Status();
    }
    const std::size_t at = bytes->size();
    bytes->resize(at + kBlock);
    std::size_t got = 0;
    Status read =
        file->Read(reinterpret_cast<char*>(bytes->data() + at), kBlock, &got);
    bytes->resize(at + got);
    if (!read.ok()) return read;
    if (got == 0) return Status();
  }
}

void NotePicture(Env& env, const AppState& state, std::string_view page_file,
                 std::string_view what, const PictureOutcome& outcome) {
  if (outcome.code == PictureCode::kDrawn) return;
  Note(state.diagnostics,
       {DisplayPath(env, page_file), ": ", what, ": ", outcome.reason});
}

}  // namespace vellaro

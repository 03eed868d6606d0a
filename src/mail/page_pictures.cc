#include "mail/page_pictures.h"

#include <memory>

#include "mail/verbose.h"

namespace vellaro {

void PreparePagePictures(const EmlExtras& extras) {
  if (!extras.portable && !extras.pdf) return;
  if (PagePictures* pictures = NativePagePictures()) pictures->Prepare();
}

Status ReadPageBytes(Env& env, std::string_view path,
                     std::vector<std::uint8_t>* bytes, bool* too_large) {
  bytes->clear();
  *too_large = false;
  std::unique_ptr<SequentialFile> file;
  if (Status opened = env.OpenForReading(path, &file); !opened.ok()) {
    return opened;
  }
  // Blocks are read into a buffer of their own and appended: growing
  // `bytes` a block ahead would clear the block first, many times the size
  // of a report page's file, for every page.
  constexpr std::size_t kBlock = 64 * 1024;
  std::unique_ptr<char[]> block(new char[kBlock]);
  while (true) {
    std::size_t got = 0;
    if (Status read = file->Read(block.get(), kBlock, &got); !read.ok()) {
      return read;
    }
    if (got == 0) return Status();
    if (bytes->size() + got > kMaxDrawnPageBytes) {
      bytes->clear();
      *too_large = true;
      return Status();
    }
    bytes->insert(bytes->end(), block.get(), block.get() + got);
  }
}

void NotePicture(Env& env, const AppState& state, std::string_view page_file,
                 std::string_view what, const PictureOutcome& outcome) {
  if (outcome.code == PictureCode::kDrawn) return;
  Note(state.diagnostics,
       {DisplayPath(env, page_file), ": ", what, ": ", outcome.reason});
}

}  // namespace vellaro

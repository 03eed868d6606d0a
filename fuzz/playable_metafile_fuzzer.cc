// Fuzz target: the check that readies a page for the system's metafile
// player on Windows (render/gdi/playable_metafile.h). It runs on every
// build; the player it protects does not, so its properties are checked
// here on their own.
//
// Properties beyond "no crash, no sanitizer report, no hang, bounded
// memory": the playable metafile is well formed (a memory metafile of
// version 3 whose header states its true size, records that tile it
// exactly and end with one end record), and it is a fixed point: checked
// again, it passes whole and comes out byte for byte the same.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "render/gdi/playable_metafile.h"
#include "render/render.h"
#include "render/wmf_reader.h"

namespace vellaro::render {
namespace {

std::uint32_t Get32(const std::vector<std::uint8_t>& b, std::size_t at) {
  std::uint32_t v = 0;
  for (std::size_t i = 4; i-- > 0;) v = v << 8 | b[at + i];
  return v;
}

void CheckWellFormed(const std::vector<std::uint8_t>& playable) {
  FUZZ_CHECK(playable.size() >= 24 && playable.size() % 2 == 0,
             "a playable metafile of an odd or short size");
  FUZZ_CHECK(playable[0] == 1 && playable[4] == 0 && playable[5] == 3,
             "not a memory metafile of version 3");
  FUZZ_CHECK(Get32(playable, 6) * std::size_t{2} == playable.size(),
             "the header states a wrong size");
  std::size_t at = 18;
  while (true) {
    FUZZ_CHECK(at + 6 <= playable.size(), "the records run past the end");
    const std::size_t words = Get32(playable, at);
    FUZZ_CHECK(words >= 3 && at + 2 * words <= playable.size(),
               "a record of a wrong size");
    const bool eof = playable[at + 4] == 0 && playable[at + 5] == 0;
    at += 2 * words;
    if (eof) break;
  }
  FUZZ_CHECK(at == playable.size(), "bytes after the end record");
}

void CheckPage(std::span<const std::uint8_t> wmf) {
  MetafileHeader header;
  if (!ParseHeaders(wmf, &header).ok()) return;
  std::vector<std::uint8_t> playable;
  const RenderStatus first = MakePlayable(wmf, header, &playable);
  FUZZ_CHECK(first.ok() || (first.code == RenderCode::kMalformed &&
                            !first.diagnostic.empty()),
             "neither sound nor malformed with a diagnostic");
  CheckWellFormed(playable);

  // The same page again, behind the original placeable header.
  std::vector<std::uint8_t> again(wmf.begin(), wmf.begin() + 22);
  again.insert(again.end(), playable.begin(), playable.end());
  MetafileHeader again_header;
  FUZZ_CHECK(ParseHeaders(again, &again_header).ok(),
             "the playable metafile's headers are refused");
  std::vector<std::uint8_t> twice;
  const RenderStatus second = MakePlayable(again, again_header, &twice);
  FUZZ_CHECK(second.ok(), "the playable metafile is not sound");
  FUZZ_CHECK(twice == playable, "checking again changed the metafile");
}

}  // namespace
}  // namespace vellaro::render

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  vellaro::render::CheckPage(std::span<const std::uint8_t>(data, size));
  return 0;
}

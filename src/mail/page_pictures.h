// What the builder shares between the pictures of the pages (PNG parts)
// and the PDF: reading a page file whole, and telling a page that could
// not be drawn.

#ifndef VELLARO_MAIL_PAGE_PICTURES_H_
#define VELLARO_MAIL_PAGE_PICTURES_H_

#include <cstdint>
#include <string_view>
#include <vector>

#include "base/app_state.h"
#include "base/status.h"
#include "env/env.h"
#include "render/page_picture.h"
#include "vellaro/eml_params.h"

namespace vellaro {

// The largest page file drawn; a larger one is read as usual for its
// metafile part but drawn as a white page, so that memory stays bounded.
inline constexpr std::size_t kMaxDrawnPageBytes = std::size_t{32} << 20;

// PreparePagePictures: when `extras` ask for pages to be drawn (page
// pictures or a PDF), has the drawing backend get ready on a thread of its
// own (PagePictures::Prepare); nothing otherwise. For the program's start,
// so that the start-up run overlaps it.
void PreparePagePictures(const EmlExtras& extras);

// ReadPageBytes: the whole file `path` into `bytes` (reusing its memory).
// OK, or the error of the open or of a read. A file over
// kMaxDrawnPageBytes gives OK with `*too_large` set and `bytes` empty.
Status ReadPageBytes(Env& env, std::string_view path,
                     std::vector<std::uint8_t>* bytes, bool* too_large);

// NotePicture: under --verbose, "<page file>: <what>: <reason>" for a page
// drawn only in part (`outcome` kPartial or kFailed); nothing otherwise.
void NotePicture(Env& env, const AppState& state, std::string_view page_file,
                 std::string_view what, const PictureOutcome& outcome);

}  // namespace vellaro

#endif  // VELLARO_MAIL_PAGE_PICTURES_H_

#include "mail/portable_parts.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/ordered_jobs.h"
#include "base/text.h"
#include "encode/base64.h"
#include "encode/paths.h"
#include "mail/arrows.h"
#include "mail/content_mode.h"
#include "mail/media_types.h"
#include "mail/mime_parameter.h"
#include "mail/page_pictures.h"
#include "mail/parts.h"
#include "mail/pdf_part.h"
#include "mail/portable_texts.h"
#include "mail/verbose.h"

namespace vellaro {
namespace {

namespace t = portable;

constexpr std::string_view kNameParameter = "name";
constexpr std::string_view kFileNameParameter = "filename";

// The headers of a part under `delimiter`, typed `type`, named `file_name`
// with the disposition `disposition`, and the empty line after them; with
// a Content-ID when `content_id` is not empty.
void WritePartHeaders(std::string_view delimiter, std::string_view type,
                      std::string_view file_name, std::string_view disposition,
                      std::string_view content_id, LineWriter& out) {
  out.AppendLine(delimiter);
  out.AppendLine({t::kContentTypeStart, type, ";"});
  AppendParameter(kNameParameter, file_name, out);
  out.AppendLine(kBase64Encoding);
  out.AppendLine(disposition);
  AppendParameter(kFileNameParameter, file_name, out);
  if (!content_id.empty()) {
    out.AppendLine({t::kContentIdStart, content_id, t::kContentIdEnd});
  }
  out.AppendEmptyLine();
}

void WriteInlineHeaders(std::string_view type, std::string_view file_name,
                        std::string_view content_id, LineWriter& out) {
  WritePartHeaders(kRelatedDelimiter, type, file_name, t::kInline, content_id,
                   out);
}

// The attachments: typed by their name.
void WriteAttachmentHeaders(std::string_view file_name, LineWriter& out) {
  WritePartHeaders(t::kMixedDelimiter, MediaTypeOf(file_name), file_name,
                   t::kAttachment, {}, out);
}

// The most bytes of page files held for the pages read ahead (beyond the
// page being written): memory stays bounded whatever the number and size
// of the pages. Twice as many pages as there are threads are read and
// drawn ahead of the one being written, so that a page that takes long to
// draw does not leave the other threads without a next page.
constexpr std::size_t kMaxBytesInFlight = kMaxDrawnPageBytes;

// Collects a picture in memory until its turn in the message comes.
class StringSink final : public ByteSink {
 public:
  explicit StringSink(std::string& data) : data_(data) {}
  void Take(std::string_view data) override { data_.append(data); }

 private:
  std::string& data_;
};

// One page on its way into the message: its file read on the caller's
// thread, its PNG drawn by a job, then written in its turn.
struct PageInFlight {
  std::vector<std::uint8_t> bytes;
  bool too_large = false;
  bool unreadable = false;
  std::uint64_t job = 0;
  bool pending = false;  // `job` handed over and its result not yet taken
  std::string png;
  PictureOutcome drawn;
};

// Cancels the page jobs whose results were not taken, when the pictures
// end early: the jobs (which outlive the pages) then touch them no more.
class PendingPages {
 public:
  PendingPages(OrderedJobs& jobs, std::vector<PageInFlight>& pages)
      : jobs_(jobs), pages_(pages) {}
  ~PendingPages() {
    for (PageInFlight& page : pages_) {
      if (page.pending) jobs_.Cancel(page.job);
    }
  }
  PendingPages(const PendingPages&) = delete;
  PendingPages& operator=(const PendingPages&) = delete;

 private:
  OrderedJobs& jobs_;
  std::vector<PageInFlight>& pages_;
};

// Draws the PNG of `page` at the size of `frame` into page.png (a job:
// touches nothing but `page` and the backend).
void DrawPage(PagePictures& pictures, PictureFrame frame, PageInFlight& page) {
  page.png.clear();
  StringSink sink(page.png);
  const auto width = static_cast<int>(frame.pixels.width);
  const auto height = static_cast<int>(frame.pixels.height);
  page.drawn = page.too_large
                   ? pictures.DrawPng({}, width, height, sink)
                   : pictures.DrawPng(page.bytes, width, height, sink);
  if (page.too_large) page.drawn = {PictureCode::kPartial, "too large to draw"};
}

// The PNG of one page as its part's data. What cannot be drawn is told; a
// picture that could not be made at all leaves the part empty.
void WritePagePng(Env& env, const AppState& state, const PageInFlight& page,
                  const std::string& page_file, LineWriter& out) {
  NotePicture(env, state, page_file, "page picture", page.drawn);
  if (page.drawn.code == PictureCode::kFailed) return;
  Base64Stream data(out);
  data.Take(page.png);
  data.Finish();
}

// The pages as PNG parts, in order. Pages are drawn by the jobs' threads,
// several at once, while the pictures drawn before them are written; page
// files are read here, on the caller's thread, as their turn to be drawn
// comes. The message is the same, byte for byte, whatever the number of
// threads.
EmlResult WritePagePngs(Env& env, const AppState& state,
                        const EmlParams& params, PagePictures& pictures,
                        PictureFrame frame, OrderedJobs& jobs,
                        LineWriter& out) {
  const int window = jobs.threads() > 1 ? 2 * jobs.threads() : 1;
  std::vector<PageInFlight> pages(static_cast<std::size_t>(window));
  const PendingPages pending(jobs, pages);
  const auto slot = [&](int page) -> PageInFlight& {
    return pages[static_cast<std::size_t>((page - 1) % window)];
  };
  int read = 0;          // the pages read (and handed to the drawing) so far
  std::size_t held = 0;  // their bytes, of those not yet written
  for (int page = 1; page <= params.page_count; ++page) {
    // Reads ahead while a page of the window is free and the bytes held
    // allow it; the page to write now is always read. An unreadable page
    // ends the reading: it is told when its turn comes.
    while (read < params.page_count && read < page - 1 + window &&
           (read < page || held < kMaxBytesInFlight) &&
           (read == 0 || !slot(read).unreadable)) {
      ++read;
      PageInFlight& next = slot(read);
      next.unreadable = !ReadPageBytes(env, PageFilePath(state, read),
                                       &next.bytes, &next.too_large)
                             .ok();
      if (next.unreadable) break;
      held += next.bytes.size();
      next.job = jobs.Add(
          [&pictures, frame, &next] { DrawPage(pictures, frame, next); });
      next.pending = true;
    }
    const std::string number = Decimal(page);
    const std::string page_file = PageFilePath(state, page);
    WriteInlineHeaders(t::kPngType, number + std::string(t::kPngExtension),
                       number, out);
    PageInFlight& current = slot(page);
    if (current.unreadable) {
      NoteUnreadable(env, state, page_file);
      return kEmlUnreadable;
    }
    jobs.Wait(current.job);
    current.pending = false;
    held -= current.bytes.size();
    WritePagePng(env, state, current, page_file, out);
    out.AppendEmptyLine();
    if (!Flushed(out)) return kEmlNotWritten;
  }
  return kEmlDone;
}

EmlResult WritePagePictures(Env& env, const AppState& state,
                            const EmlParams& params, PagePictures* pictures,
                            PictureFrame frame, OrderedJobs& jobs,
                            LineWriter& out) {
  if (pictures != nullptr) {
    return WritePagePngs(env, state, params, *pictures, frame, jobs, out);
  }
  Note(state.diagnostics, {"no page pictures: this build of vellaro cannot "
                           "draw pages; the pages go as metafiles"});
  for (int page = 1; page <= params.page_count; ++page) {
    const std::string number = Decimal(page);
    const std::string page_file = PageFilePath(state, page);
    WriteInlineHeaders(t::kMetafileType,
                       number + std::string(t::kMetafileExtension), number,
                       out);
    if (!EncodeFileBase64(env, page_file, out).ok()) {
      NoteUnreadable(env, state, page_file);
      return kEmlUnreadable;
    }
    out.AppendEmptyLine();
    if (!Flushed(out)) return kEmlNotWritten;
  }
  return kEmlDone;
}

void WriteArrowPictures(Env& env, const AppState& state,
                        const EmlParams& params, LineWriter& out) {
  for (const ArrowPart& arrow : ArrowParts()) {
    WriteInlineHeaders(MediaTypeOf(arrow.name), arrow.name, arrow.content_id,
                       out);
    if (!EncodeFileBase64(env, params.*arrow.file, out).ok()) {
      NoteUnreadable(env, state, params.*arrow.file,
                     "the built-in arrow stands in");
      for (std::string_view line : arrow.built_in()) out.AppendLine(line);
    }
    out.AppendEmptyLine();
  }
}

// The sound, named by its own file name and typed by it; a sound that
// cannot be read leaves no part.
void WriteSoundAttachment(Env& env, const AppState& state,
                          const EmlParams& params, LineWriter& out) {
  if (IsBlank(params.sound_file)) return;
  const std::string path(FieldPath(params.sound_file));
  const std::uint64_t part_start = out.raw().size();
  WriteAttachmentHeaders(BareFileName(path), out);
  if (!EncodeFileBase64(env, path, out).ok()) {
    out.raw().Rewind(part_start);
    NoteUnreadable(env, state, params.sound_file, "the message has no sound");
    return;
  }
  out.AppendEmptyLine();
}

EmlResult WriteMetafileAttachments(Env& env, const AppState& state,
                                   const EmlParams& params, LineWriter& out) {
  if (!params.extras.attach_metafiles) return kEmlDone;
  for (int page = 1; page <= params.page_count; ++page) {
    WriteAttachmentHeaders(Decimal(page) + std::string(t::kMetafileExtension),
                           out);
    if (const EmlResult written = WritePageFileData(env, state, page, out);
        written != kEmlDone) {
      return written;
    }
  }
  return kEmlDone;
}

}  // namespace

EmlResult WritePictureParts(Env& env, const AppState& state,
                            const EmlParams& params, PagePictures* pictures,
                            PictureFrame frame, OrderedJobs& jobs,
                            LineWriter& out) {
  if (!ShowsPages(params)) return kEmlDone;
  const EmlResult result =
      WritePagePictures(env, state, params, pictures, frame, jobs, out);
  if (result != kEmlDone) return result;
  if (NavigationOn(params)) WriteArrowPictures(env, state, params, out);
  return Flushed(out) ? kEmlDone : kEmlNotWritten;
}

EmlResult WriteAttachments(Env& env, const AppState& state,
                           const EmlParams& params, const RunFiles& files,
                           PagePictures* pictures, LineWriter& out,
                           PdfAhead* pdf_ahead) {
  EmlResult result = WriteRtfAttachment(env, state, params, files,
                                        &WriteAttachmentHeaders, out);
  if (result != kEmlDone) return result;
  if (!Flushed(out)) return kEmlNotWritten;
  if (!WritePdfPart(env, state, params, files, pictures,
                    &WriteAttachmentHeaders, out, pdf_ahead)) {
    return kEmlNotWritten;
  }
  WriteSoundAttachment(env, state, params, out);
  if (!Flushed(out)) return kEmlNotWritten;
  result = WriteListAttachments(env, state, &WriteAttachmentHeaders, out);
  if (result != kEmlDone) return result;
  return WriteMetafileAttachments(env, state, params, out);
}

}  // namespace vellaro

#include "mail/portable_parts.h"

#include <span>
#include <string>
#include <string_view>
#include <vector>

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

// The PNG of one page, drawn into its part's data. What cannot be drawn
// is told; a picture that could not be made at all leaves the part empty.
void WritePagePng(Env& env, const AppState& state, PagePictures& pictures,
                  const std::vector<std::uint8_t>& bytes, bool too_large,
                  const std::string& page_file, PictureFrame frame,
                  LineWriter& out) {
  const std::uint64_t data_start = out.raw().size();
  Base64Stream data(out);
  const auto width = static_cast<int>(frame.pixels.width);
  const auto height = static_cast<int>(frame.pixels.height);
  PictureOutcome drawn = too_large
                             ? pictures.DrawPng({}, width, height, data)
                             : pictures.DrawPng(bytes, width, height, data);
  if (too_large) drawn = {PictureCode::kPartial, "too large to draw"};
  NotePicture(env, state, page_file, "page picture", drawn);
  if (drawn.code == PictureCode::kFailed) {
    out.raw().Rewind(data_start);
    return;
  }
  data.Finish();
}

EmlResult WritePagePictures(Env& env, const AppState& state,
                            const EmlParams& params, PagePictures* pictures,
                            PictureFrame frame, LineWriter& out) {
  if (pictures == nullptr) {
    Note(state.diagnostics, {"no page pictures: this build of vellaro cannot "
                             "draw pages; the pages go as metafiles"});
  }
  std::vector<std::uint8_t> bytes;  // one page at a time, memory reused
  for (int page = 1; page <= params.page_count; ++page) {
    const std::string number = Decimal(page);
    const std::string page_file = PageFilePath(state, page);
    if (pictures == nullptr) {
      WriteInlineHeaders(t::kMetafileType,
                         number + std::string(t::kMetafileExtension), number,
                         out);
      if (!EncodeFileBase64(env, page_file, out).ok()) {
        NoteUnreadable(env, state, page_file);
        return kEmlUnreadable;
      }
    } else {
      WriteInlineHeaders(t::kPngType, number + std::string(t::kPngExtension),
                         number, out);
      bool too_large = false;
      if (!ReadPageBytes(env, page_file, &bytes, &too_large).ok()) {
        NoteUnreadable(env, state, page_file);
        return kEmlUnreadable;
      }
      WritePagePng(env, state, *pictures, bytes, too_large, page_file, frame,
                   out);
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
                            PictureFrame frame, LineWriter& out) {
  if (!ShowsPages(params)) return kEmlDone;
  const EmlResult result =
      WritePagePictures(env, state, params, pictures, frame, out);
  if (result != kEmlDone) return result;
  if (NavigationOn(params)) WriteArrowPictures(env, state, params, out);
  return Flushed(out) ? kEmlDone : kEmlNotWritten;
}

EmlResult WriteAttachments(Env& env, const AppState& state,
                           const EmlParams& params, const RunFiles& files,
                           PagePictures* pictures, LineWriter& out) {
  EmlResult result = WriteRtfAttachment(env, state, params, files,
                                        &WriteAttachmentHeaders, out);
  if (result != kEmlDone) return result;
  if (!Flushed(out)) return kEmlNotWritten;
  if (!WritePdfPart(env, state, params, files, pictures,
                    &WriteAttachmentHeaders, out)) {
    return kEmlNotWritten;
  }
  WriteSoundAttachment(env, state, params, out);
  if (!Flushed(out)) return kEmlNotWritten;
  result = WriteListAttachments(env, state, &WriteAttachmentHeaders, out);
  if (result != kEmlDone) return result;
  return WriteMetafileAttachments(env, state, params, out);
}

}  // namespace vellaro

#include "mail/parts.h"

#include <span>
#include <string_view>

#include "base/text.h"
#include "encode/base64.h"
#include "encode/paths.h"
#include "encode/rtf_writer.h"
#include "mail/arrows.h"
#include "mail/content_mode.h"
#include "mail/mime_parameter.h"
#include "mail/mime_texts.h"
#include "mail/pdf_part.h"
#include "mail/verbose.h"

namespace vellaro {
namespace {

// ---- Fixed texts of the parts ----

constexpr std::string_view kOctetStreamType =
    "Content-Type: application/octet-stream;";
constexpr std::string_view kSoundType = "Content-Type: audio/basic;";
constexpr std::string_view kPdfType = "Content-Type: application/pdf;";
constexpr std::string_view kAttachmentDisposition =
    "Content-Disposition: attachment;";

// The parameters that name a part, and the pieces of the names and the
// content-id lines.
constexpr std::string_view kNameParameter = "name";
constexpr std::string_view kFileNameParameter = "filename";
constexpr std::string_view kRtfExtension = ".RTF";
constexpr std::string_view kMetafileExtension = ".WMF";
constexpr std::string_view kContentIdStart = "Content-ID: <";
constexpr std::string_view kContentIdEnd = ">";

// The sound part: always this name and type, whatever the file holds.
constexpr std::string_view kSoundName = "snd.wav";
constexpr std::string_view kSoundContentId = "sf";

// The headers of a part that the HTML body shows by its content id, and
// the empty line that ends them.
void WriteInlinePartHeaders(std::string_view type, std::string_view name,
                            std::string_view content_id, LineWriter& out) {
  out.AppendLine(kRelatedDelimiter);
  out.AppendLine(type);
  AppendParameter(kNameParameter, name, out);
  out.AppendLine(kBase64Encoding);
  out.AppendLine({kContentIdStart, content_id, kContentIdEnd});
  out.AppendEmptyLine();
}

// The headers of a part of type `type` that travels as an attachment named
// `file_name`, and the empty line that ends them.
void WriteTypedAttachmentHeaders(std::string_view type,
                                 std::string_view file_name, LineWriter& out) {
  out.AppendLine(kRelatedDelimiter);
  out.AppendLine(type);
  AppendParameter(kNameParameter, file_name, out);
  out.AppendLine(kBase64Encoding);
  out.AppendLine(kAttachmentDisposition);
  AppendParameter(kFileNameParameter, file_name, out);
  out.AppendEmptyLine();
}

// The attachments of the classic layout: every one an octet stream...
void WriteAttachmentPartHeaders(std::string_view file_name, LineWriter& out) {
  WriteTypedAttachmentHeaders(kOctetStreamType, file_name, out);
}

// ...but the PDF, which the classic layout never carried.
void WritePdfPartHeaders(std::string_view file_name, LineWriter& out) {
  WriteTypedAttachmentHeaders(kPdfType, file_name, out);
}

// Copies the RTF document `document` to `copy`; a failure is only told
// (--verbose).
void SaveCopy(Env& env, const AppState& state, std::string_view document,
              const std::string& copy) {
  if (const Status copied = env.CopyFile(document, copy); !copied.ok()) {
    NoteNotWritten(env, state, copy, copied.code());
  } else {
    NoteWritten(env, state, copy, "a copy of the RTF document");
  }
}

// Leaves copies of the RTF document for the caller: in RTFCopyFolder (made
// first) when one is given, and in the work folder, both named RTFName and
// ".RTF". A copy that fails is not reported. A copy whose name is a file
// the run reads, the message or the work file itself is not made either.
void SaveRtfCopies(Env& env, const AppState& state, const EmlParams& params,
                   const RunFiles& files, std::string_view document) {
  const FileKey work_file = KeyOf(env, RtfWorkFilePath(state));
  for (const std::string& copy : RtfCopyPaths(state, params)) {
    if (files.NamesInput(copy) || files.NamesMessage(copy) ||
        SameFile(KeyOf(env, copy), work_file)) {
      NoteNotWritten(env, state, copy, kAccessDenied,
                     "it names a file this run reads or writes");
      continue;
    }
    const std::string_view folder = std::string_view(copy).substr(
        0, copy.size() - BareFileName(copy).size());
    MakeFolders(env, folder);
    SaveCopy(env, state, document, copy);
  }
}

EmlResult WriteRtfPart(Env& env, const AppState& state, const EmlParams& params,
                       const RunFiles& files, LineWriter& out) {
  return WriteRtfAttachment(env, state, params, files,
                            &WriteAttachmentPartHeaders, out);
}

// The PDF (--pdf) follows the RTF document.
EmlResult WriteClassicPdfPart(Env& env, const AppState& state,
                              const EmlParams& params, const RunFiles& files,
                              LineWriter& out) {
  return WritePdfPart(env, state, params, files, NativePagePictures(),
                      &WritePdfPartHeaders, out)
             ? kEmlDone
             : kEmlNotWritten;
}

EmlResult WritePageParts(Env& env, const AppState& state,
                         const EmlParams& params, const RunFiles&,
                         LineWriter& out) {
  if (!ShowsPages(params)) return kEmlDone;
  for (int page = 1; page <= params.page_count; ++page) {
    const std::string number = Decimal(page);
    WriteInlinePartHeaders(kOctetStreamType,
                           std::string(number).append(kMetafileExtension),
                           number, out);
    if (const EmlResult written = WritePageFileData(env, state, page, out);
        written != kEmlDone) {
      return written;
    }
  }
  return kEmlDone;
}

EmlResult WriteArrowParts(Env& env, const AppState& state,
                          const EmlParams& params, const RunFiles&,
                          LineWriter& out) {
  if (!ShowsPages(params) || !NavigationOn(params)) return kEmlDone;
  for (const ArrowPart& arrow : ArrowParts()) {
    WriteInlinePartHeaders(kOctetStreamType, arrow.name, arrow.content_id, out);
    if (!EncodeFileBase64(env, params.*arrow.file, out).ok()) {
      NoteUnreadable(env, state, params.*arrow.file,
                     "the built-in arrow stands in");
      for (std::string_view line : arrow.built_in()) out.AppendLine(line);
    }
  }
  return kEmlDone;
}

EmlResult WriteSoundPart(Env& env, const AppState& state,
                         const EmlParams& params, const RunFiles&,
                         LineWriter& out) {
  if (IsBlank(params.sound_file)) return kEmlDone;
  WriteInlinePartHeaders(kSoundType, kSoundName, kSoundContentId, out);
  // A sound that cannot be read leaves the part without data.
  if (!EncodeFileBase64(env, params.sound_file, out).ok()) {
    NoteUnreadable(env, state, params.sound_file, "the sound part is empty");
  }
  return kEmlDone;
}

// Each file of the attachment list travels under its bare name. It is read
// through a work copy in the work folder, deleted once embedded. Only a copy
// the builder made itself is read and deleted: when the copy fails (the
// file is missing, or it already is the work copy) the file itself is read,
// so neither a stray file of that name is attached nor the caller's file
// deleted.
EmlResult WriteAttachmentParts(Env& env, const AppState& state,
                               const EmlParams&, const RunFiles&,
                               LineWriter& out) {
  return WriteListAttachments(env, state, &WriteAttachmentPartHeaders, out);
}

using PartWriter = EmlResult (*)(Env&, const AppState&, const EmlParams&,
                                 const RunFiles&, LineWriter&);

// The parts, in the order written; each decides for itself whether the
// message carries it.
constexpr PartWriter kPartWriters[] = {
    &WriteRtfPart,    &WriteClassicPdfPart, &WritePageParts,
    &WriteArrowParts, &WriteSoundPart,      &WriteAttachmentParts,
};

}  // namespace

std::span<const ArrowPart> ArrowParts() {
  static constexpr ArrowPart kArrowParts[] = {
      {"u.gif", "u", &EmlParams::up_image, &BuiltInUpArrow},
      {"d.gif", "d", &EmlParams::down_image, &BuiltInDownArrow},
  };
  return kArrowParts;
}

bool Flushed(LineWriter& out) {
  out.raw().Flush();
  return out.ok();
}

EmlResult WritePageFileData(Env& env, const AppState& state, int page,
                            LineWriter& out) {
  const std::string page_file = PageFilePath(state, page);
  if (!EncodeFileBase64(env, page_file, out).ok()) {
    NoteUnreadable(env, state, page_file);
    return kEmlUnreadable;
  }
  out.AppendEmptyLine();
  return Flushed(out) ? kEmlDone : kEmlNotWritten;
}

void AppendParameter(std::string_view attribute, std::string_view value,
                     LineWriter& out) {
  for (const std::string& line : MimeParameterLines(attribute, value)) {
    out.AppendLine(line);
  }
}

EmlResult WriteParts(Env& env, const AppState& state, const EmlParams& params,
                     const RunFiles& files, LineWriter& out) {
  for (PartWriter write : kPartWriters) {
    EmlResult result = write(env, state, params, files, out);
    if (result != kEmlDone) return result;
    if (!Flushed(out)) return kEmlNotWritten;
  }
  return kEmlDone;
}

EmlResult WriteRtfAttachment(Env& env, const AppState& state,
                             const EmlParams& params, const RunFiles& files,
                             AttachmentHeaders headers, LineWriter& out) {
  if (!AttachesRtf(params)) return kEmlDone;
  const std::string work_file = RtfWorkFilePath(state);
  RtfRequest request;
  request.rtf_path = work_file;
  request.paper_name = params.paper_name;
  request.page_count = params.page_count;
  request.scale_percent = params.scale_percent;
  request.left_margin = params.left_margin;
  request.top_margin = params.top_margin;
  request.page_width = params.page_width;
  request.page_height = params.page_height;
  request.landscape = params.landscape;

  // The part's data is encoded while the document is written, so the
  // document is never read back. Without a complete document the message
  // simply has no RTF part: what was written of it is taken back out.
  const std::uint64_t part_start = out.raw().size();
  headers(std::string(Clip(params.rtf_name)).append(kRtfExtension), out);
  Base64Stream data(out);
  request.tap = &data;
  request.on_complete = [&](std::string_view document) {
    SaveRtfCopies(env, state, params, files, document);
  };
  if (const EmlResult made = MakeRTFFile(env, state, request);
      made != kEmlDone) {
    out.raw().Rewind(part_start);
    Note(state.diagnostics,
         {DisplayPath(env, work_file),
          made == kEmlUnreadable ? ": not made, a page cannot be read"
                                 : ": cannot write",
          "; the message has no RTF part"});
    return kEmlDone;
  }
  NoteWritten(env, state, work_file, "the RTF document");
  data.Finish();
  out.AppendEmptyLine();
  return kEmlDone;
}

EmlResult WriteListAttachments(Env& env, const AppState& state,
                               AttachmentHeaders headers, LineWriter& out) {
  for (const std::string& entry : state.attachments) {
    const std::string path(FieldText(entry, kFieldWidth));
    const std::string_view name = BareFileName(path);
    const std::string work_copy =
        std::string(Clip(state.work_folder)) + std::string(name);
    const bool copied = env.CopyFile(path, work_copy).ok();

    headers(name, out);
    const Status encoded =
        EncodeFileBase64(env, copied ? work_copy : path, out);
    if (!encoded.ok()) {
      NoteUnreadable(env, state, copied ? work_copy : path);
      env.RestorePointer();
      // The work copy is only a courtesy to the caller's file: a copy that
      // cannot be removed changes nothing in the message.
      if (copied) (void)env.DeleteFile(work_copy);
      return kEmlUnreadable;
    }
    out.AppendEmptyLine();
    if (copied) (void)env.DeleteFile(work_copy);  // as above
    if (!Flushed(out)) return kEmlNotWritten;
  }
  return kEmlDone;
}

std::string RtfWorkFilePath(const AppState& state) {
  std::string path(Clip(state.work_folder));
  AppendDecimal(path, state.instance);
  path += kRtfExtension;
  return path;
}

std::string_view BareFileName(std::string_view path) {
  std::size_t last = path.size();
  while (last > 0 && !IsPathSeparator(path[last - 1])) --last;
  return path.substr(last);
}

}  // namespace vellaro

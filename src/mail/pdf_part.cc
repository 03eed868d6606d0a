#include "mail/pdf_part.h"

#include <memory>
#include <vector>

#include "base/buffered_writer.h"
#include "base/text.h"
#include "encode/base64.h"
#include "encode/paths.h"
#include "mail/page_pictures.h"
#include "mail/verbose.h"

namespace vellaro {
namespace {

constexpr std::string_view kBlankNameBase = "report";
constexpr std::string_view kAttachmentExtension = ".pdf";
constexpr std::string_view kFileExtension = ".PDF";

// Hands each byte of the PDF to the writer of its work file.
class WriterSink final : public ByteSink {
 public:
  explicit WriterSink(BufferedWriter& out) : out_(out) {}
  void Take(std::string_view data) override { out_.Append(data); }

 private:
  BufferedWriter& out_;
};

std::string PdfWorkFilePath(const AppState& state) {
  std::string path(Clip(state.work_folder));
  AppendDecimal(path, state.instance);
  return path.append(kFileExtension);
}

// Plays every page into `pdf`; false (told) when a page file cannot be
// read. A page that is drawn only in part is told and kept.
bool AddPages(Env& env, const AppState& state, const EmlParams& params,
              PdfPages& pdf) {
  std::vector<std::uint8_t> bytes;
  for (int page = 1; page <= params.page_count; ++page) {
    const std::string page_file = PageFilePath(state, page);
    bool too_large = false;
    if (!ReadPageBytes(env, page_file, &bytes, &too_large).ok()) {
      NoteUnreadable(env, state, page_file, "the message has no PDF");
      return false;
    }
    const PictureOutcome added =
        too_large ? PictureOutcome{PictureCode::kPartial, "too large to draw"}
                  : pdf.AddPage(bytes);
    NotePicture(env, state, page_file, "PDF page", added);
  }
  return true;
}

// Writes the PDF work file, every byte also to `tap`. False (told) when
// it could not be made; nothing of it is left then.
bool MakePdfFile(Env& env, const AppState& state, const EmlParams& params,
                 PagePictures& pictures, const std::string& path,
                 ByteSink& tap) {
  (void)env.DeleteFile(path);  // a missing file is no error
  std::unique_ptr<WritableFile> file;
  if (const Status created = env.CreateForWriting(path, &file); !created.ok()) {
    NoteNotWritten(env, state, path, created.code(), "the message has no PDF");
    return false;
  }
  BufferedWriter writer(std::move(file));
  writer.set_tap(&tap);
  WriterSink sink(writer);
  bool read = false;
  bool finished = false;
  {
    const std::unique_ptr<PdfPages> pdf = pictures.StartPdf(sink);
    read = AddPages(env, state, params, *pdf);  // tells what it cannot read
    finished = read && pdf->Finish();
  }
  const Status closed = writer.Close();
  if (finished && closed.ok()) return true;
  (void)env.DeleteFile(path);  // what was written of it is of no use
  if (!closed.ok()) {
    NoteNotWritten(env, state, path, closed.code(), "the message has no PDF");
  } else if (read) {
    Note(state.diagnostics, {DisplayPath(env, path),
                             ": no page could be drawn; the message has no "
                             "PDF"});
  }
  return false;
}

// Leaves `from` as `to`, replacing an older file of the name; a failure is
// only told. (The one place a document copy is written.)
void SaveDocumentCopy(Env& env, const AppState& state, const std::string& from,
                      const std::string& to) {
  if (const Status copied = env.CopyFile(from, to); !copied.ok()) {
    NoteNotWritten(env, state, to, copied.code());
  } else {
    NoteWritten(env, state, to, "a copy of the PDF");
  }
}

// The copies beside the RTF document's: in RTFCopyFolder (made first, and
// only when its path fits its field) and in the work folder.
void SavePdfCopies(Env& env, const AppState& state, const EmlParams& params,
                   const std::string& work_file) {
  const std::string name = PdfBaseName(params) + std::string(kFileExtension);
  if (const std::string_view field = FieldPath(params.rtf_copy_folder);
      !field.empty()) {
    std::string folder(field);
    if (!IsPathSeparator(folder.back())) folder += '\\';
    MakeFolders(env, folder);
    SaveDocumentCopy(env, state, work_file, folder + name);
  }
  SaveDocumentCopy(env, state, work_file,
                   std::string(Clip(state.work_folder)) + name);
}

}  // namespace

std::string PdfBaseName(const EmlParams& params) {
  return std::string(IsBlank(params.rtf_name) ? kBlankNameBase
                                              : Clip(params.rtf_name));
}

bool WritePdfPart(Env& env, const AppState& state, const EmlParams& params,
                  PagePictures* pictures, AttachmentHeaders headers,
                  LineWriter& out) {
  if (!params.extras.pdf) return true;
  if (pictures == nullptr) {
    Note(state.diagnostics, {"no PDF: this build of vellaro cannot draw "
                             "pages"});
    return true;
  }
  if (!pictures->MakesPdf()) {
    Note(state.diagnostics,
         {"no PDF: PDF is not available in this build (its pages are drawn "
          "by the system's metafile player, which makes pictures only)"});
    return true;
  }
  const std::string work_file = PdfWorkFilePath(state);
  const std::uint64_t part_start = out.raw().size();
  headers(PdfBaseName(params) + std::string(kAttachmentExtension), out);
  Base64Stream data(out);
  if (!MakePdfFile(env, state, params, *pictures, work_file, data)) {
    out.raw().Rewind(part_start);
    return out.ok();
  }
  NoteWritten(env, state, work_file, "the PDF of the pages");
  data.Finish();
  out.AppendEmptyLine();
  SavePdfCopies(env, state, params, work_file);
  out.raw().Flush();
  return out.ok();
}

}  // namespace vellaro

#include "mail/pdf_part.h"

#include <functional>
#include <memory>
#include <vector>

#include "base/buffered_writer.h"
#include "base/text.h"
#include "encode/base64.h"
#include "encode/paths.h"
#include "env/output_file.h"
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

// Writes the PDF work file, every byte also to `tap`; once it is complete
// (still under its temporary name) `on_complete` is shown its path, then it
// is put in place. False (told) when it could not be made; nothing new is
// left under its name then.
bool MakePdfFile(Env& env, const AppState& state, const EmlParams& params,
                 PagePictures& pictures, const std::string& path, ByteSink& tap,
                 const std::function<void(const std::string&)>& on_complete) {
  OutputFile output(env, path);
  std::unique_ptr<WritableFile> file;
  if (const Status created = output.Create(&file); !created.ok()) {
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
  Status closed = writer.Close();
  if (finished && closed.ok()) {
    on_complete(output.temporary());
    closed = output.PutInPlace();
    if (closed.ok()) return true;
  }
  output.Discard();  // what was written of it is of no use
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
// A copy whose name is a file the run reads, the message or the work file
// itself is not made.
void SavePdfCopies(Env& env, const AppState& state, const EmlParams& params,
                   const RunFiles& files, const std::string& document) {
  const FileKey work_file = KeyOf(env, PdfWorkFilePath(state));
  for (const std::string& copy : PdfCopyPaths(state, params)) {
    if (files.NamesInput(copy) || files.NamesMessage(copy) ||
        SameFile(KeyOf(env, copy), work_file)) {
      NoteNotWritten(env, state, copy, kAccessDenied,
                     "it names a file this run reads or writes");
      continue;
    }
    MakeFolders(env, copy.substr(0, copy.size() - BareFileName(copy).size()));
    SaveDocumentCopy(env, state, document, copy);
  }
}

}  // namespace

std::string PdfBaseName(const EmlParams& params) {
  return std::string(IsBlank(params.rtf_name) ? kBlankNameBase
                                              : Clip(params.rtf_name));
}

std::string PdfWorkFilePath(const AppState& state) {
  std::string path(Clip(state.work_folder));
  AppendDecimal(path, state.instance);
  return path.append(kFileExtension);
}

std::vector<std::string> PdfCopyPaths(const AppState& state,
                                      const EmlParams& params) {
  const std::string name = PdfBaseName(params) + std::string(kFileExtension);
  std::vector<std::string> paths;
  // A folder longer than its field gets no copy: cut, it would name
  // another folder.
  if (const std::string_view field = FieldPath(params.rtf_copy_folder);
      !field.empty()) {
    std::string folder(field);
    if (!IsPathSeparator(folder.back())) folder += '\\';
    paths.push_back(folder + name);
  }
  paths.push_back(std::string(Clip(state.work_folder)) + name);
  return paths;
}

bool WritePdfPart(Env& env, const AppState& state, const EmlParams& params,
                  const RunFiles& files, PagePictures* pictures,
                  AttachmentHeaders headers, LineWriter& out) {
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
  const auto save_copies = [&](const std::string& document) {
    SavePdfCopies(env, state, params, files, document);
  };
  if (!MakePdfFile(env, state, params, *pictures, work_file, data,
                   save_copies)) {
    out.raw().Rewind(part_start);
    return out.ok();
  }
  NoteWritten(env, state, work_file, "the PDF of the pages");
  data.Finish();
  out.AppendEmptyLine();
  out.raw().Flush();
  return out.ok();
}

}  // namespace vellaro

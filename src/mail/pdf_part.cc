#include "mail/pdf_part.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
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
// The blocks in which a finished work file is read back into the message.
constexpr std::size_t kStreamBlockBytes = 64 * 1024;

// Hands each byte of the PDF to the writer of its work file.
class WriterSink final : public ByteSink {
 public:
  explicit WriterSink(BufferedWriter& out) : out_(out) {}
  void Take(std::string_view data) override { out_.Append(data); }

 private:
  BufferedWriter& out_;
};

// Plays every page into `pdf`; false (told) when a page file cannot be
// read, or (untold) when `stop` is set on the way. A page that is drawn
// only in part is told and kept.
bool AddPages(Env& env, const AppState& state, const EmlParams& params,
              PdfPages& pdf, const std::atomic<bool>* stop) {
  std::vector<std::uint8_t> bytes;
  for (int page = 1; page <= params.page_count; ++page) {
    if (stop != nullptr && stop->load(std::memory_order_relaxed)) return false;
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

// How writing the PDF's work file under its temporary name went.
struct PdfWritten {
  Status created;         // creating the temporary (nothing else when not OK)
  bool read = false;      // every page file was read
  bool finished = false;  // the document was completed
  Status closed;          // closing the temporary
  bool ok() const { return created.ok() && finished && closed.ok(); }
};

// Writes the PDF of the pages into `output`'s temporary, every byte also
// to `tap` when one is given. Tells what it cannot create or read, and the
// pages it draws only in part.
PdfWritten WritePdfTemporary(Env& env, const AppState& state,
                             const EmlParams& params, PagePictures& pictures,
                             OutputFile& output, ByteSink* tap,
                             const std::atomic<bool>* stop = nullptr) {
  PdfWritten written;
  std::unique_ptr<WritableFile> file;
  written.created = output.Create(&file);
  if (!written.created.ok()) {
    NoteNotWritten(env, state, output.path(), written.created.code(),
                   "the message has no PDF");
    return written;
  }
  BufferedWriter writer(std::move(file));
  if (tap != nullptr) writer.set_tap(tap);
  WriterSink sink(writer);
  {
    const std::unique_ptr<PdfPages> pdf = pictures.StartPdf(sink);
    written.read = AddPages(env, state, params, *pdf, stop);
    written.finished = written.read && pdf->Finish();
  }
  written.closed = writer.Close();
  return written;
}

// Puts the written PDF work file in place, `on_complete` shown its
// temporary first; or, when it was not made whole, discards it and tells
// why. True when it is in place.
bool PutPdfInPlace(Env& env, const AppState& state, OutputFile& output,
                   const PdfWritten& written,
                   const std::function<void(const std::string&)>& on_complete) {
  if (!written.created.ok()) return false;  // told when it was created
  Status closed = written.closed;
  if (written.finished && closed.ok()) {
    on_complete(output.temporary());
    closed = output.PutInPlace();
    if (closed.ok()) return true;
  }
  output.Discard();  // what was written of it is of no use
  if (!closed.ok()) {
    NoteNotWritten(env, state, output.path(), closed.code(),
                   "the message has no PDF");
  } else if (written.read) {
    Note(state.diagnostics, {DisplayPath(env, output.path()),
                             ": no page could be drawn; the message has no "
                             "PDF"});
  }
  return false;
}

// Appends the file `path` to `data`; false when it cannot be read whole.
bool StreamFile(Env& env, const std::string& path, Base64Stream& data) {
  std::unique_ptr<SequentialFile> file;
  if (!env.OpenForReading(path, &file).ok()) return false;
  std::vector<char> block(kStreamBlockBytes);
  for (;;) {
    std::size_t got = 0;
    if (!file->Read(block.data(), block.size(), &got).ok()) return false;
    if (got == 0) return true;
    data.Take(std::string_view(block.data(), got));
  }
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

namespace {

// Keeps the lines it is told, to tell them later in the same order.
class HeldDiagnostics final : public Diagnostics {
 public:
  void Line(std::string_view line) override { lines_.emplace_back(line); }
  void TellTo(Diagnostics* diagnostics) const {
    if (diagnostics == nullptr) return;
    for (const std::string& line : lines_) diagnostics->Line(line);
  }

 private:
  std::vector<std::string> lines_;
};

}  // namespace

// The work of a PDF made ahead: its own view of the state, whose
// diagnostics hold what it tells until the part's turn.
struct PdfAhead::Work {
  Work(Env& run_env, const AppState& run_state, const EmlParams& call,
       PagePictures& backend)
      : env(run_env),
        params(call),
        pictures(backend),
        state(run_state),
        output(run_env, PdfWorkFilePath(run_state)) {
    if (run_state.diagnostics != nullptr) state.diagnostics = &held;
  }

  Env& env;
  const EmlParams& params;
  PagePictures& pictures;
  HeldDiagnostics held;
  AppState state;
  OutputFile output;
  PdfWritten written;
  std::atomic<bool> stop{false};
  OrderedJobs* jobs = nullptr;
  std::uint64_t job = 0;

  // Waits until the making has ended; `written` is then to be read.
  void Finished() { jobs->Wait(job); }
};

PdfAhead::PdfAhead(Env& env, const AppState& state, const EmlParams& params,
                   PagePictures* pictures, OrderedJobs& jobs) {
  if (!params.extras.pdf || pictures == nullptr || !pictures->MakesPdf() ||
      jobs.threads() < 2) {
    return;
  }
  work_ = std::make_unique<Work>(env, state, params, *pictures);
  work_->jobs = &jobs;
  work_->job = jobs.Add([work = work_.get()] {
    work->written =
        WritePdfTemporary(work->env, work->state, work->params, work->pictures,
                          work->output, nullptr, &work->stop);
  });
}

PdfAhead::~PdfAhead() {
  if (work_ == nullptr) return;
  // The part's turn never came (the message ended before it): what was
  // made is of no use, and what it told is not told, as when it is made
  // in turn.
  work_->stop = true;
  work_->jobs->Cancel(work_->job);
}

namespace {

// The part from the PDF made ahead: waits for it, tells what the making
// told, then writes the part from the finished work file.
bool WriteMadePdf(Env& env, const AppState& state, const EmlParams& params,
                  const RunFiles& files, PdfAhead::Work& work,
                  AttachmentHeaders headers, LineWriter& out) {
  work.Finished();
  work.held.TellTo(state.diagnostics);
  const auto save_copies = [&](const std::string& document) {
    SavePdfCopies(env, state, params, files, document);
  };
  if (!work.written.ok()) {
    (void)PutPdfInPlace(env, state, work.output, work.written, save_copies);
    return out.ok();
  }
  const std::uint64_t part_start = out.raw().size();
  headers(PdfBaseName(params) + std::string(kAttachmentExtension), out);
  Base64Stream data(out);
  if (!StreamFile(env, work.output.temporary(), data)) {
    out.raw().Rewind(part_start);
    NoteUnreadable(env, state, work.output.path(), "the message has no PDF");
    return out.ok();  // the work file is discarded with `work`
  }
  if (!PutPdfInPlace(env, state, work.output, work.written, save_copies)) {
    out.raw().Rewind(part_start);
    return out.ok();
  }
  NoteWritten(env, state, work.output.path(), "the PDF of the pages");
  data.Finish();
  out.AppendEmptyLine();
  out.raw().Flush();
  return out.ok();
}

}  // namespace

bool WritePdfPart(Env& env, const AppState& state, const EmlParams& params,
                  const RunFiles& files, PagePictures* pictures,
                  AttachmentHeaders headers, LineWriter& out, PdfAhead* ahead) {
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
  if (ahead != nullptr && ahead->work_ != nullptr) {
    const bool written =
        WriteMadePdf(env, state, params, files, *ahead->work_, headers, out);
    ahead->work_.reset();
    return written;
  }
  OutputFile output(env, PdfWorkFilePath(state));
  const std::uint64_t part_start = out.raw().size();
  headers(PdfBaseName(params) + std::string(kAttachmentExtension), out);
  Base64Stream data(out);
  const auto save_copies = [&](const std::string& document) {
    SavePdfCopies(env, state, params, files, document);
  };
  const PdfWritten written =
      WritePdfTemporary(env, state, params, *pictures, output, &data);
  if (!PutPdfInPlace(env, state, output, written, save_copies)) {
    out.raw().Rewind(part_start);
    return out.ok();
  }
  NoteWritten(env, state, output.path(), "the PDF of the pages");
  data.Finish();
  out.AppendEmptyLine();
  out.raw().Flush();
  return out.ok();
}

}  // namespace vellaro

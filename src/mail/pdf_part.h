// The PDF of all pages (--pdf): made beside the RTF document, attached to
// the message and left for the caller.

#ifndef VELLARO_MAIL_PDF_PART_H_
#define VELLARO_MAIL_PDF_PART_H_

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/app_state.h"
#include "base/line_writer.h"
#include "base/ordered_jobs.h"
#include "env/env.h"
#include "mail/parts.h"
#include "render/page_picture.h"
#include "vellaro/eml_params.h"

namespace vellaro {

// The base name of the PDF and its copies: RTFName clipped, or "report"
// when it is blank.
std::string PdfBaseName(const EmlParams& params);

// The PDF work file: the work folder, the instance number and ".PDF".
std::string PdfWorkFilePath(const AppState& state);

// The paths of the PDF's copies, in the order they are made: in
// RTFCopyFolder (when one is given and fits its field), then in the work
// folder, each "<base name>.PDF".
std::vector<std::string> PdfCopyPaths(const AppState& state,
                                      const EmlParams& params);

// PdfAhead: the PDF made ahead of its turn, as the first job of the
// message's jobs (the threads that then draw the page pictures), while
// the parts before it are written. Of a 12-page portable draft it is some
// 8 ms that would otherwise follow the page pictures with one processor
// idle. One pool for both, not a thread of its own: a thread more than
// there are processors had the system queue runnable threads behind one
// another while a processor stood idle. Made ahead only where `jobs` has
// two threads or more (so not on Windows, where no PDF is made);
// otherwise WritePdfPart makes the PDF in its turn.
//
// The message and what --verbose tells are the same either way: the part
// is written from the finished work file, still under its temporary name,
// in its turn, and what the making told is told then. Destroyed before
// that turn (the message ended early), it stops the making after the page
// at hand and removes what was made, telling nothing. `jobs` outlives it.
class PdfAhead {
 public:
  PdfAhead(Env& env, const AppState& state, const EmlParams& params,
           PagePictures* pictures, OrderedJobs& jobs);
  ~PdfAhead();
  PdfAhead(const PdfAhead&) = delete;
  PdfAhead& operator=(const PdfAhead&) = delete;

  struct Work;

 private:
  friend bool WritePdfPart(Env& env, const AppState& state,
                           const EmlParams& params, const RunFiles& files,
                           PagePictures* pictures, AttachmentHeaders headers,
                           LineWriter& out, PdfAhead* ahead);
  std::unique_ptr<Work> work_;
};

// WritePdfPart: when params.extras.pdf is set, makes the PDF of pages
// 1..PageCount with `pictures` into the PDF work file (work folder,
// instance number, ".PDF") and writes its part: `headers` for
// "<base name>.pdf", the base64 data, an empty line. The data is encoded
// while the document is written. Then leaves copies named "<base
// name>.PDF" in the work folder and in RTFCopyFolder (made first).
//
// A PDF that cannot be made (no backend on this system, a page file that
// cannot be read, no page that could be drawn, the work file not
// writable) leaves no part, no copies and no new work file, and the run
// goes on; --verbose says why. A page drawn only in part is named too. The
// work file and each copy land whole (written beside the name, then
// renamed over it), and a copy whose name is a file of the run (`files`)
// is not made. With `ahead` (made with the same arguments), the PDF it made
// is written. Returns false only when a write to the message failed.
bool WritePdfPart(Env& env, const AppState& state, const EmlParams& params,
                  const RunFiles& files, PagePictures* pictures,
                  AttachmentHeaders headers, LineWriter& out,
                  PdfAhead* ahead = nullptr);

}  // namespace vellaro

#endif  // VELLARO_MAIL_PDF_PART_H_

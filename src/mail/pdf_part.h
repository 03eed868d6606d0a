// The PDF of all pages (--pdf): made beside the RTF document, attached to
// the message and left for the caller.

#ifndef VELLARO_MAIL_PDF_PART_H_
#define VELLARO_MAIL_PDF_PART_H_

#include <string>
#include <string_view>

#include "base/app_state.h"
#include "base/line_writer.h"
#include "env/env.h"
#include "mail/parts.h"
#include "render/page_picture.h"
#include "vellaro/eml_params.h"

namespace vellaro {

// The base name of the PDF and its copies: RTFName clipped, or "report"
// when it is blank.
std::string PdfBaseName(const EmlParams& params);

// WritePdfPart: when params.extras.pdf is set, makes the PDF of pages
// 1..PageCount with `pictures` into the PDF work file (work folder,
// instance number, ".PDF") and writes its part: `headers` for
// "<base name>.pdf", the base64 data, an empty line. The data is encoded
// while the document is written. Then leaves copies named "<base
// name>.PDF" in the work folder and in RTFCopyFolder (made first).
//
// A PDF that cannot be made (no backend on this system, a page file that
// cannot be read, no page that could be drawn, the work file not
// writable) leaves no part, no copies and no work file, and the run goes
// on; --verbose says why. A page drawn only in part is named too. Returns
// false only when a write to the message failed.
bool WritePdfPart(Env& env, const AppState& state, const EmlParams& params,
                  PagePictures* pictures, AttachmentHeaders headers,
                  LineWriter& out);

}  // namespace vellaro

#endif  // VELLARO_MAIL_PDF_PART_H_

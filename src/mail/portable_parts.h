// The parts of the portable draft that carry files: the pictures the HTML
// shows (inside the related level) and the attachments (after it).

#ifndef VELLARO_MAIL_PORTABLE_PARTS_H_
#define VELLARO_MAIL_PORTABLE_PARTS_H_

#include "base/app_state.h"
#include "base/line_writer.h"
#include "base/ordered_jobs.h"
#include "env/env.h"
#include "mail/make_eml_file.h"
#include "mail/pdf_part.h"
#include "mail/portable_message.h"
#include "render/page_picture.h"
#include "vellaro/eml_params.h"

namespace vellaro {

// WritePictureParts: when the message shows the pages, one inline part per
// page (a PNG of `frame.pixels` drawn by `pictures`, or the metafile when
// `pictures` is null), then, with navigation on, the two GIF arrows.
// kEmlUnreadable when a page file cannot be read (the message ends after
// that part's headers); a page that cannot be drawn whole gives the
// picture of what was drawn, and --verbose names it.
// The pictures are drawn by `jobs`' threads (by the caller's when it has
// none); none of their jobs is left when it returns.
EmlResult WritePictureParts(Env& env, const AppState& state,
                            const EmlParams& params, PagePictures* pictures,
                            PictureFrame frame, OrderedJobs& jobs,
                            LineWriter& out);

// WriteAttachments: the attachments after the related level, each typed
// by its name: the RTF document, the PDF, the sound, the attachment list,
// and the page metafiles when asked. The PDF is the one `pdf_ahead` made,
// when given (see PdfAhead). Results as WritePictureParts'.
EmlResult WriteAttachments(Env& env, const AppState& state,
                           const EmlParams& params, const RunFiles& files,
                           PagePictures* pictures, LineWriter& out,
                           PdfAhead* pdf_ahead = nullptr);

}  // namespace vellaro

#endif  // VELLARO_MAIL_PORTABLE_PARTS_H_

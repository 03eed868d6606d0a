// The portable draft (--portable): the same report as the classic message,
// laid out so that today's mail programs show it.

#ifndef VELLARO_MAIL_PORTABLE_MESSAGE_H_
#define VELLARO_MAIL_PORTABLE_MESSAGE_H_

#include "base/app_state.h"
#include "base/line_writer.h"
#include "env/env.h"
#include "mail/bodies.h"
#include "mail/make_eml_file.h"
#include "render/page_picture.h"
#include "vellaro/eml_params.h"

namespace vellaro {

// WritePortableMessage: writes the whole portable draft to `out`, closing
// delimiter included:
//
//   multipart/mixed
//     multipart/related (type multipart/alternative)
//       multipart/alternative: text/plain (what the HTML shows, in words)
//                              text/html (the classic HTML, lines <= 76)
//       image/png page pictures, inline, Content-ID the page number
//       image/gif arrows, inline, Content-ID u and d
//     attachments: the RTF document, the PDF (--pdf), the sound, the files
//     of the attachment list, the page metafiles (--attach-metafiles)
//
// ContentMode chooses the renditions as in the classic message. Pages are
// drawn by `pictures` one at a time, each straight into its base64 part;
// with no backend (null) the page parts carry the metafiles (image/wmf)
// instead. Results as MakeEMLFile's: kEmlUnreadable when a page file, the
// RTF document or an attachment cannot be read (the message ends after
// that part's headers), kEmlNotWritten once a write failed.
EmlResult WritePortableMessage(Env& env, const AppState& state,
                               const EmlParams& params, PagePictures* pictures,
                               LineWriter& out);

// The size of a page picture: as the HTML shows it, and in pixels.
struct PictureFrame {
  PictureSize shown;
  PictureSize pixels;
};

// PortablePictureFrame: the size the HTML gives the pictures (the classic
// picture size; from page 1's own frame at 96 pixels to the inch and
// ScalePercent when the call gives no page size), and the pixels drawn:
// that times the density (1..4, else 2), lowered as far as needed to keep
// a picture within 16384 pixels a side and 16 million in all.
PictureFrame PortablePictureFrame(Env& env, const AppState& state,
                                  const EmlParams& params);

}  // namespace vellaro

#endif  // VELLARO_MAIL_PORTABLE_MESSAGE_H_

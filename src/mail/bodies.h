// The start of the message body: the plain-text and HTML alternatives.

#ifndef VELLARO_MAIL_BODIES_H_
#define VELLARO_MAIL_BODIES_H_

#include <cstdint>
#include <string_view>

#include "base/app_state.h"
#include "base/line_writer.h"
#include "vellaro/eml_params.h"

namespace vellaro {

// The size of the page pictures in the HTML body, in pixels.
struct PictureSize {
  std::int64_t width = 0;
  std::int64_t height = 0;
};

// ComputePictureSize: the picture size of the pages at ScalePercent (0 is
// taken as 100), in exact integer arithmetic truncated toward zero.
//
// The page size in thousandths of an inch becomes pixels at 96 per inch
// (x 0.096); landscape pages swap the sides, the new height stretched by
// 1.0664; both sides are then scaled. A4 (8270 x 11530) at 50 percent gives
// 396 x 553 in portrait and 553 x 422 in landscape.
PictureSize ComputePictureSize(const EmlParams& params);

// SoundLoopCount: how often the background sound plays, from SoundLoop:
// "Once" 1, "Twice" 2, "Three times" 3, "Forever" -1, anything else 0.
// Compared exactly and case-sensitively; trailing blanks are ignored.
int SoundLoopCount(std::string_view sound_loop);

// WriteBodies: writes the preamble, then the multipart/alternative section
// whole: an empty plain-text part and the quoted-printable HTML part, up to
// and including the empty lines after its closing delimiter.
//
// The HTML has the background colour, the background sound (when SoundFile
// is given), the message text block (when `state.message_text` holds lines)
// and, when the message shows the pages, each page's anchor, arrows and
// picture at `size`. Its fixed text is stored already encoded; inserted
// values (numbers, colours, the font face, the message text) are written
// as they are.
void WriteBodies(const EmlParams& params, const AppState& state,
                 PictureSize size, LineWriter& out);

// The variants of the HTML text; the defaults are the classic message's.
struct HtmlForm {
  // The background sound element (when SoundFile is given).
  bool sound = true;
  // Every picture with explicit sizes, ScalePercent 100 included (pictures
  // drawn at a higher density than the HTML shows them need them).
  bool always_sized = false;
};

// WriteHtml: writes the HTML text of the HTML part, quoted-printable as
// stored, from its DOCTYPE line to its last line "</FONT></DIV></BODY>
// </HTML>" (the empty line before the DOCTYPE belongs to WriteBodies).
void WriteHtml(const EmlParams& params, const AppState& state, PictureSize size,
               HtmlForm form, LineWriter& out);

// WritePageLines: writes the HTML lines of page `page` (1..PageCount): the
// anchor and arrow links when navigation is on, then the picture, which
// refers to the page's part by its content id, the page number. The picture
// has explicit sizes unless ScalePercent is exactly 100 (and `form` does
// not ask for them always).
void WritePageLines(int page, const EmlParams& params, PictureSize size,
                    HtmlForm form, LineWriter& out);

}  // namespace vellaro

#endif  // VELLARO_MAIL_BODIES_H_

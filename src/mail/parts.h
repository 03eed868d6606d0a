// The parts of the message that carry files.

#ifndef VELLARO_MAIL_PARTS_H_
#define VELLARO_MAIL_PARTS_H_

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "base/app_state.h"
#include "base/line_writer.h"
#include "env/env.h"
#include "mail/make_eml_file.h"
#include "mail/run_files.h"
#include "vellaro/eml_params.h"

namespace vellaro {

// WriteParts: writes the base64 parts of the message after its alternative
// section, in this order: the RTF document (with its saved copies), the
// page metafiles and the two arrows, the background sound, and the files of
// the attachment list. Stops short of the closing delimiter.
//
// Returns kEmlDone when every part was written; kEmlUnreadable when a page
// file or an attachment cannot be read (the message then ends after that
// part's headers and their empty line); kEmlNotWritten as soon as a write to
// the message has failed (a full disk). A file counts as unreadable when it
// cannot be opened and when a read fails before its end. An arrow that
// cannot be read is replaced by the built-in one; a sound that cannot be
// read leaves its part without data; neither stops the run, nor does an RTF
// document that cannot be made (a page of it unreadable): the message then
// has no RTF part. `files` holds the run's files: an RTF copy that would
// name one of its inputs, the message or the RTF work file is not made.
EmlResult WriteParts(Env& env, const AppState& state, const EmlParams& params,
                     const RunFiles& files, LineWriter& out);

// Writes the headers of an attachment part named `file_name` (its type, its
// name, the transfer encoding, the disposition), up to and including the
// empty line after them. Each layout of the message has its own.
using AttachmentHeaders = void (*)(std::string_view file_name, LineWriter& out);

// WriteRtfAttachment: the RTF part alone (WriteParts' first) with
// `headers`: makes the RTF document, encoding it into the part as it is
// written, and leaves its copies. Without a complete document the message
// has no RTF part. kEmlDone, or kEmlNotWritten once a write failed.
EmlResult WriteRtfAttachment(Env& env, const AppState& state,
                             const EmlParams& params, const RunFiles& files,
                             AttachmentHeaders headers, LineWriter& out);

// WriteListAttachments: a part with `headers` for each file of the
// attachment list (WriteParts' last), read through a work copy. Results as
// WriteParts'.
EmlResult WriteListAttachments(Env& env, const AppState& state,
                               AttachmentHeaders headers, LineWriter& out);

// One of the two arrow pictures: its part's name, its content id (the HTML
// shows the arrows as cid:u and cid:d), the parameter that names its file,
// and the built-in picture that stands in when that file cannot be read.
struct ArrowPart {
  std::string_view name;
  std::string_view content_id;
  const std::string EmlParams::*file;
  std::span<const std::string_view> (*built_in)();
};

// The arrows, up first.
std::span<const ArrowPart> ArrowParts();

// Hands what is buffered to the message file; false once a write failed.
bool Flushed(LineWriter& out);

// WritePageFileData: the data of page `page`'s metafile part, after its
// headers: the file in base64, then the empty line. kEmlUnreadable (told)
// when the page file cannot be read to its end, kEmlNotWritten once a
// write failed, else kEmlDone.
EmlResult WritePageFileData(Env& env, const AppState& state, int page,
                            LineWriter& out);

// Appends the lines of the MIME parameter `attribute` set to `value`: well
// formed whatever the value holds (quotes, 8-bit bytes, any length).
void AppendParameter(std::string_view attribute, std::string_view value,
                     LineWriter& out);

// The path of the RTF work file: the work folder, the instance number and
// ".RTF" (instance 5: "...\5.RTF").
std::string RtfWorkFilePath(const AppState& state);

// The bare file name of `path`: the part after its last path separator, or
// all of it when it has none.
std::string_view BareFileName(std::string_view path);

}  // namespace vellaro

#endif  // VELLARO_MAIL_PARTS_H_

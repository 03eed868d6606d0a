#include "mail/make_eml_file.h"

#include <memory>
#include <string>

#include "base/line_writer.h"
#include "encode/paths.h"
#include "mail/bodies.h"
#include "mail/headers.h"
#include "mail/mime_texts.h"
#include "mail/parts.h"
#include "mail/portable_message.h"
#include "mail/verbose.h"
#include "render/page_picture.h"

namespace vellaro {
namespace {

// The message as hosts and stored files know it, byte for byte.
EmlResult WriteClassicMessage(Env& env, const AppState& state,
                              const EmlParams& params, LineWriter& out) {
  const PictureSize size = ComputePictureSize(params);
  WriteHeaderBlock(params, out);
  WriteBodies(params, state, size, out);
  out.raw().Flush();
  EmlResult result =
      out.ok() ? WriteParts(env, state, params, out) : kEmlNotWritten;
  if (result == kEmlDone) {
    out.AppendEmptyLine();
    out.AppendLine(kRelatedClosingDelimiter);
  }
  return result;
}

}  // namespace

EmlResult MakeEMLFile(Env& env, const AppState& state,
                      const EmlParams& params) {
  if (params.page_count == 0) {
    Note(state.diagnostics, {"the page count is 0: nothing to write"});
    return kEmlNotWritten;
  }

  // A path too long for its field is refused, never cut: the cut text would
  // name another file, which must not be replaced.
  const std::string path(FieldPath(params.eml_file_name));
  if (path.empty()) {
    Note(state.diagnostics, {"the message file name is blank or longer than "
                             "256 characters: nothing written"});
    return kEmlNotWritten;
  }
  // A missing file is no error, and one that cannot go fails the create.
  (void)env.DeleteFile(path);
  std::unique_ptr<WritableFile> file;
  if (const Status created = env.CreateForWriting(path, &file); !created.ok()) {
    NoteNotWritten(env, state, path, created.code());
    return kEmlNotWritten;
  }
  LineWriter out(std::move(file));

  const EmlResult result =
      params.extras.portable
          ? WritePortableMessage(env, state, params, NativePagePictures(), out)
          : WriteClassicMessage(env, state, params, out);
  // A write that failed anywhere (a full disk) leaves the message unusable,
  // whatever else went wrong: it is never reported as written, and the
  // broken file is removed, so that no mail program is handed a message
  // with a gap or a cut end as if it were whole.
  if (const Status closed = out.Close(); !closed.ok()) {
    // Removed where possible; the result says "not written" either way.
    (void)env.DeleteFile(path);
    NoteNotWritten(env, state, path, closed.code(),
                   "the broken message is removed");
    return kEmlNotWritten;
  }
  if (result == kEmlDone) {
    NoteWritten(env, state, path, "the message");
  } else {
    Note(state.diagnostics, {DisplayPath(env, path),
                             ": incomplete, it ends at the file that cannot "
                             "be read"});
  }
  return result;
}

}  // namespace vellaro

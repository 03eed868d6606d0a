#include "mail/make_eml_file.h"

#include <memory>
#include <string>

#include "base/line_writer.h"
#include "encode/paths.h"
#include "mail/bodies.h"
#include "mail/headers.h"
#include "mail/parts.h"
#include "mail/verbose.h"

namespace vellaro {
namespace {

constexpr std::string_view kClosingDelimiter = "------=_1_--";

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
  env.DeleteFile(path);
  std::unique_ptr<WritableFile> file;
  if (const int code = env.CreateForWriting(path, &file); code != kOk) {
    NoteNotWritten(env, state, path, code);
    return kEmlNotWritten;
  }
  LineWriter out(std::move(file));

  const PictureSize size = ComputePictureSize(params);
  WriteHeaderBlock(params, out);
  WriteBodies(params, state, size, out);
  out.raw().Flush();
  EmlResult result =
      out.ok() ? WriteParts(env, state, params, out) : kEmlNotWritten;
  if (result == kEmlDone) {
    out.AppendEmptyLine();
    out.AppendLine(kClosingDelimiter);
  }
  // A write that failed anywhere (a full disk) leaves the message unusable,
  // whatever else went wrong: it is never reported as written, and the
  // broken file is removed, so that no mail program is handed a message
  // with a gap or a cut end as if it were whole.
  if (const int code = out.Close(); code != kOk) {
    env.DeleteFile(path);
    NoteNotWritten(env, state, path, code, "the broken message is removed");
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

#include "mail/make_eml_file.h"

#include <memory>
#include <string>

#include "base/line_writer.h"
#include "encode/paths.h"
#include "env/output_file.h"
#include "mail/bodies.h"
#include "mail/headers.h"
#include "mail/mime_texts.h"
#include "mail/parts.h"
#include "mail/portable_message.h"
#include "mail/run_files.h"
#include "mail/verbose.h"
#include "render/page_picture.h"

namespace vellaro {
namespace {

// The message as hosts and stored files know it, byte for byte.
EmlResult WriteClassicMessage(Env& env, const AppState& state,
                              const EmlParams& params, const RunFiles& files,
                              LineWriter& out) {
  const PictureSize size = ComputePictureSize(params);
  WriteHeaderBlock(params, out);
  WriteBodies(params, state, size, out);
  out.raw().Flush();
  EmlResult result =
      out.ok() ? WriteParts(env, state, params, files, out) : kEmlNotWritten;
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
  // The message never takes the place of a file the run reads or of its
  // other outputs: it would be deleted before it is read, or overwritten.
  const RunFiles files(env, state, params);
  if (files.NamesInput(path) || files.NamesDocumentOutput(path)) {
    Note(state.diagnostics,
         {DisplayPath(env, path),
          ": names a file this run reads or writes: nothing written"});
    return kEmlNotWritten;
  }
  // The old message goes at once, so that no one takes it for the new one;
  // a missing one is no error, and a folder stays and fails the create.
  (void)env.RemoveName(path);
  // The message is written beside its name and put in place once its run
  // ends: a run killed on the way leaves no part of a message there.
  OutputFile output(env, path);
  std::unique_ptr<WritableFile> file;
  if (const Status created = output.Create(&file); !created.ok()) {
    NoteNotWritten(env, state, path, created.code());
    return kEmlNotWritten;
  }
  LineWriter out(std::move(file));

  const EmlResult result =
      params.extras.portable
          ? WritePortableMessage(env, state, params, files,
                                 NativePagePictures(), out)
          : WriteClassicMessage(env, state, params, files, out);
  // A write that failed anywhere (a full disk) leaves the message unusable,
  // whatever else went wrong: it is never reported as written and never put
  // in place, so that no mail program is handed a message with a gap or a
  // cut end as if it were whole. A message that ends at a file that cannot
  // be read is put in place as it stands.
  Status closed = out.Close();
  if (closed.ok()) closed = output.PutInPlace();
  if (!closed.ok()) {
    output.Discard();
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

// OutputFile: an output that lands under its name whole or not at all.
//
// The file is written under a temporary name in the folder of its final
// name (Env::CreateTemporary) and renamed over that name once complete
// (Env::ReplaceFile). Until then the final name keeps what it held; a run
// killed on the way leaves only the temporary, which a later run removes.
// A link at the final name is replaced, never written through.

#ifndef VELLARO_ENV_OUTPUT_FILE_H_
#define VELLARO_ENV_OUTPUT_FILE_H_

#include <memory>
#include <string>
#include <string_view>

#include "base/file.h"
#include "base/status.h"
#include "env/env.h"

namespace vellaro {

// OutputFile: the temporary of one output and the step that puts it in
// place. Destroyed without PutInPlace, it removes the temporary.
class OutputFile {
 public:
  OutputFile(Env& env, std::string_view path) : env_(env), path_(path) {}
  ~OutputFile() { Discard(); }

  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Creates the temporary and hands it over for writing. Fails, creating
  // nothing, when the final name cannot take a file (a folder stands there,
  // or its folder is missing or closed to us); see Env::CreateTemporary.
  Status Create(std::unique_ptr<WritableFile>* file);

  // Puts the temporary, written and closed, in place under the final name.
  // On failure the temporary is removed and the final name keeps what it
  // held.
  Status PutInPlace();

  // Removes the temporary, if there is one: the output is abandoned.
  void Discard();

  // The final name, and the temporary's while there is one (empty
  // otherwise).
  const std::string& path() const { return path_; }
  const std::string& temporary() const { return temporary_; }

 private:
  Env& env_;
  std::string path_;
  std::string temporary_;
};

}  // namespace vellaro

#endif  // VELLARO_ENV_OUTPUT_FILE_H_

// The files one run of the builder reads and writes, and whether a path
// names one of them.
//
// Two paths name one file when they lead to one file (Env::GetFileId: the
// same device and inode, whatever links or other names lead there), or,
// where neither leads to a file yet, when their full paths are the same
// (Env::FullPath). The builder uses this to keep its outputs off its
// inputs and off each other: a message written over a page file would
// delete the page it is about to read.

#ifndef VELLARO_MAIL_RUN_FILES_H_
#define VELLARO_MAIL_RUN_FILES_H_

#include <string>
#include <string_view>
#include <vector>

#include "base/app_state.h"
#include "env/env.h"
#include "vellaro/eml_params.h"

namespace vellaro {

// The data file of the start-up run, in the current directory: read by
// every run of the program, so never an output of the builder.
inline constexpr std::string_view kDataFilePath = "GOODS.db";

// What tells one file from another: its identity when something is there,
// its full path otherwise.
struct FileKey {
  bool exists = false;
  FileId id;
  std::string full_path;
};

// The FileKey of `path` now.
FileKey KeyOf(Env& env, std::string_view path);

// True when the two keys name one file.
bool SameFile(const FileKey& a, const FileKey& b);

// The paths of the RTF document's copies, in the order they are made: in
// RTFCopyFolder (when one is given and fits its field), then in the work
// folder, each RTFName and ".RTF".
std::vector<std::string> RtfCopyPaths(const AppState& state,
                                      const EmlParams& params);

// RunFiles: the keys of one run's files, taken once at its start.
class RunFiles {
 public:
  // The inputs: page files 1..page_count, the arrows and the sound (when
  // named), the attachment list and the data file; the outputs: the
  // message, and the RTF and PDF work files and their copies when the run
  // makes them.
  RunFiles(Env& env, const AppState& state, const EmlParams& params);

  // True when `path` names a file the run reads.
  bool NamesInput(std::string_view path) const;
  // True when `path` names the RTF work file or one of its copies (when the
  // run makes the RTF document), or the PDF work file or one of its copies
  // (--pdf).
  bool NamesDocumentOutput(std::string_view path) const;
  // True when `path` names the message file.
  bool NamesMessage(std::string_view path) const;

 private:
  static bool AnySame(const FileKey& key, const std::vector<FileKey>& keys);

  Env& env_;
  std::vector<FileKey> inputs_;
  std::vector<FileKey> document_outputs_;
  FileKey message_;
};

}  // namespace vellaro

#endif  // VELLARO_MAIL_RUN_FILES_H_

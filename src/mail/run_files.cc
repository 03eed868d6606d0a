/*
 * Takes, once per run, a key for each file the run reads and for each document or message it
 * writes, then answers whether a later path names one of them. KeyOf gives a file's identity when
 * Env finds one, or its full path when not. SameFile compares two keys. RunFiles must be built
 * before the run writes anything, since its keys describe the files as they stand at that moment.
 * It keeps the Env to key the paths it is later asked about.
 */
#include "mail/run_files.h"

#include <algorithm>

#include "base/text.h"
#include "encode/paths.h"
#include "mail/content_mode.h"
#include "mail/parts.h"
#include "mail/pdf_part.h"

namespace vellaro {
namespace {

constexpr std::string_view kRtfExtension = ".RTF";

// The optional inputs that a parameter names, read when it is not blank.
constexpr const std::string EmlParams::*kNamedInputs[] = {
    &EmlParams::up_image,
    &EmlParams::down_image,
    &EmlParams::sound_file,
};

}  // namespace

FileKey KeyOf(Env& env, std::string_view path) {
  FileKey key;
  // The full path is filled only when no file is found, so SameFile compares identities for
  // existing files and full paths for missing ones.
  key.exists = env.GetFileId(path, &key.id).ok();
  if (!key.exists) key.full_path = env.FullPath(path);
  return key;
}

bool SameFile(const FileKey& a, const FileKey& b) {
  // A key with an identity never matches a key with only a path. So a path that had no file when
  // RunFiles was built, but has one when asked, no longer matches.
  if (a.exists != b.exists) return false;
  return a.exists ? a.id == b.id : a.full_path == b.full_path;
}

std::vector<std::string> RtfCopyPaths(const AppState& state,
                                      const EmlParams& params) {
  std::vector<std::string> paths;
  const std::string_view name = Clip(params.rtf_name);
  // A folder longer than its field gets no copy: cut, it would name
  // another folder.
  if (const std::string_view field = FieldPath(params.rtf_copy_folder);
      !field.empty()) {
    std::string folder(field);
    // A backslash is added when the folder lacks an ending separator. For example, "/w/saved" with
    // name "Report" gives "/w/saved\Report.RTF".
    if (!IsPathSeparator(folder.back())) folder += '\\';
    paths.push_back(folder.append(name).append(kRtfExtension));
  }
  // The work folder's copy comes last, and no separator is added here. With "/w/KQ/" it gives
  // "/w/KQ/Report.RTF".
  std::string copy(Clip(state.work_folder));
  paths.push_back(copy.append(name).append(kRtfExtension));
  return paths;
}

RunFiles::RunFiles(Env& env, const AppState& state, const EmlParams& params)
    : env_(env) {
  // A page_count of zero or less adds no page files.
  for (int page = 1; page <= params.page_count; ++page) {
    inputs_.push_back(KeyOf(env, PageFilePath(state, page)));
  }
  for (const std::string EmlParams::*named : kNamedInputs) {
    const std::string_view path = FieldPath(params.*named);
    if (!path.empty()) inputs_.push_back(KeyOf(env, path));
  }
  for (const std::string& entry : state.attachments) {
    // Each attachment entry is read as a field of kFieldWidth; blank entries name no input.
    const std::string_view path = FieldText(entry, kFieldWidth);
    if (!IsBlank(path)) inputs_.push_back(KeyOf(env, Clip(path)));
  }
  // The data file is an input on every run, whatever the parameters.
  inputs_.push_back(KeyOf(env, kDataFilePath));
  if (AttachesRtf(params)) {
    document_outputs_.push_back(KeyOf(env, RtfWorkFilePath(state)));
    for (const std::string& copy : RtfCopyPaths(state, params)) {
      document_outputs_.push_back(KeyOf(env, copy));
    }
  }
  if (params.extras.pdf) {
    document_outputs_.push_back(KeyOf(env, PdfWorkFilePath(state)));
    for (const std::string& copy : PdfCopyPaths(state, params)) {
      document_outputs_.push_back(KeyOf(env, copy));
    }
  }
  message_ = KeyOf(env, FieldPath(params.eml_file_name));
}

bool RunFiles::AnySame(const FileKey& key, const std::vector<FileKey>& keys) {
  return std::any_of(keys.begin(), keys.end(),
                     [&key](const FileKey& k) { return SameFile(key, k); });
}

bool RunFiles::NamesInput(std::string_view path) const {
  return AnySame(KeyOf(env_, path), inputs_);
}

bool RunFiles::NamesDocumentOutput(std::string_view path) const {
  return AnySame(KeyOf(env_, path), document_outputs_);
}

bool RunFiles::NamesMessage(std::string_view path) const {
  return SameFile(KeyOf(env_, path), message_);
}

}  // namespace vellaro

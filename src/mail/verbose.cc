/*
 * Builds the text of the verbose lines: an error's text with its number, and a path shown relative
 * to the current directory in the system's separator. The three Note helpers put these together
 * into one line each. They return before any work when the state has no diagnostics.
 */
#include "mail/verbose.h"

#include <memory>

#include "base/error_text.h"
#include "base/text.h"

namespace vellaro {
namespace {

// Both separators count the same, so paths mixing them still compare.
bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// The separator a person sees in paths on this system.
#ifdef _WIN32
constexpr char kNativeSeparator = '\\';
#else
constexpr char kNativeSeparator = '/';
#endif

// "; <consequence>", or nothing for an empty one.
std::string Consequence(std::string_view consequence) {
  // Gives an empty string when there is no consequence, so the line ends right after the reason.
  return consequence.empty() ? std::string()
                             : std::string("; ").append(consequence);
}

}  // namespace

std::string ErrorWithCode(ErrorCode code) {
  return ErrorText(code) + " (" + Decimal(ErrorNumber(code)) + ")";
}

std::string DisplayPath(Env& env, std::string_view path) {
  path = Clip(path);
  const std::string folder = env.CurrentDirectory();
  // Below only when the folder has no ending separator and the path continues past it with a
  // separator. For example, folder "/w" and "/w\KQ\51.WMF" give "KQ\51.WMF", but "/wx/a" stays
  // whole.
  bool below = !folder.empty() && !IsSeparator(folder.back()) &&
               path.size() > folder.size() + 1 &&
               IsSeparator(path[folder.size()]);
  for (std::size_t i = 0; below && i < folder.size(); ++i) {
    below = path[i] == folder[i] ||
            (IsSeparator(path[i]) && IsSeparator(folder[i]));
  }
  // The folder and the separator after it are both removed.
  if (below) path.remove_prefix(folder.size() + 1);
  std::string shown(path);
  for (char& c : shown) {
    if (IsSeparator(c)) c = kNativeSeparator;
  }
  return shown;
}

void NoteUnreadable(Env& env, const AppState& state, std::string_view path,
                    std::string_view consequence) {
  if (state.diagnostics == nullptr) return;
  std::unique_ptr<SequentialFile> file;
  const Status opened = env.OpenForReading(Clip(path), &file);
  // A fresh open that succeeds means the earlier failure came during reading.
  const std::string why = !opened.ok() ? ErrorWithCode(opened.code())
                                       : "a read failed before the end";
  Note(state.diagnostics, {DisplayPath(env, path), ": cannot read: ", why,
                           Consequence(consequence)});
}

void NoteNotWritten(Env& env, const AppState& state, std::string_view path,
                    ErrorCode code, std::string_view consequence) {
  if (state.diagnostics == nullptr) return;
  Note(state.diagnostics, {DisplayPath(env, path), ": cannot write: ",
                           ErrorWithCode(code), Consequence(consequence)});
}

void NoteWritten(Env& env, const AppState& state, std::string_view path,
                 std::string_view what) {
  if (state.diagnostics == nullptr) return;
  const std::string detail =
      what.empty() ? std::string() : " (" + std::string(what) + ")";
  Note(state.diagnostics, {"wrote ", DisplayPath(env, path), detail});
}

}  // namespace vellaro

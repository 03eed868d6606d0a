// The lines the builder tells under --verbose (AppState::diagnostics).
//
// Each helper does nothing when the state has no diagnostics, so a silent
// run pays for none of the work of naming a file or finding a reason.

#ifndef VELLARO_MAIL_VERBOSE_H_
#define VELLARO_MAIL_VERBOSE_H_

#include <string>
#include <string_view>

#include "base/app_state.h"
#include "env/env.h"

namespace vellaro {

// ErrorWithCode: the runtime's text of `code` and the code, as the standard
// warnings show them: "File Not Found (2)".
std::string ErrorWithCode(ErrorCode code);

// DisplayPath: `path` (used clipped) as a person finds it: with the system's
// own separator, and relative to the current directory when it lies below it
// ("KQ/52.WMF").
std::string DisplayPath(Env& env, std::string_view path);

// NoteUnreadable: "<path>: cannot read: <why>[; <consequence>]". The reason
// is found by opening the file once more for reading: the code of a failed
// open, or, when it opens now, that a read failed before its end.
void NoteUnreadable(Env& env, const AppState& state, std::string_view path,
                    std::string_view consequence = {});

// NoteNotWritten: "<path>: cannot write: <text of code> (<code>)[; <what>]".
void NoteNotWritten(Env& env, const AppState& state, std::string_view path,
                    ErrorCode code, std::string_view consequence = {});

// NoteWritten: "wrote <path>[ (<what>)]".
void NoteWritten(Env& env, const AppState& state, std::string_view path,
                 std::string_view what = {});

}  // namespace vellaro

#endif  // VELLARO_MAIL_VERBOSE_H_

// The message builder.

#ifndef VELLARO_MAIL_MAKE_EML_FILE_H_
#define VELLARO_MAIL_MAKE_EML_FILE_H_

#include <cstdint>

#include "base/app_state.h"
#include "env/env.h"
#include "vellaro/eml_params.h"
#include "vellaro/vellaro.h"

namespace vellaro {

// The results of MakeEMLFile (EmlResult, the library's own), by the names
// the builder uses.
inline constexpr EmlResult kEmlDone = EmlResult::kDone;
inline constexpr EmlResult kEmlUnreadable = EmlResult::kUnreadable;
inline constexpr EmlResult kEmlNotWritten = EmlResult::kNotWritten;

// MakeEMLFile: writes one MIME message (".eml", marked unsent) holding the
// pages of a report: headers, an HTML body showing each page inline with
// arrows between pages, and base64 parts for the RTF document, the page
// metafiles, the arrows, the sound and the extra attachments.
//
// Reads the page files, work folder, instance number and both lists from
// `state`. Writes the message front to back, once; an existing file of the
// name is replaced. Shows nothing; the result is the only report.
EmlResult MakeEMLFile(Env& env, const AppState& state, const EmlParams& params);

}  // namespace vellaro

#endif  // VELLARO_MAIL_MAKE_EML_FILE_H_

// AppState: the program's few globals, in one place.
//
// The start-up run sets the work folder and empties the two lists; the
// command-line entry sets the instance number; the message builder reads
// them all. Parts receive the AppState they use instead of reaching for
// scattered statics, so tests can set up any state they need.

#ifndef VELLARO_BASE_APP_STATE_H_
#define VELLARO_BASE_APP_STATE_H_

#include <cstdint>
#include <string>
#include <vector>

#include "base/diagnostics.h"

namespace vellaro {

// AppState: the work folder, the instance number and the two lists that
// the start-up run resets and the message builder reads.
struct AppState {
  // The current directory followed by "\KQ\"; always ends with a backslash
  // once set. Holds the page files and the builder's working files.
  std::string work_folder;

  // 0..255, from the first command-line token; part of the names of the
  // page files and of the RTF work file.
  std::uint8_t instance = 0;

  // Lines shown above the pages in the HTML body (ERQ:LINE, 256 characters
  // each). Emptied at start-up.
  std::vector<std::string> message_text;

  // Paths of extra files attached to the message (EAQ:FILENAME, 256
  // characters each). Emptied at start-up.
  std::vector<std::string> attachments;

  // Where the builder and the shell tell what they did and why (--verbose);
  // null, the default, for a silent run. Not owned.
  Diagnostics* diagnostics = nullptr;
};

}  // namespace vellaro

#endif  // VELLARO_BASE_APP_STATE_H_

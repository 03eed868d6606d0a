// The library's entry (include/vellaro/vellaro.h): the host's call, adapted
// to the builder's own.

#include <vellaro/vellaro.h>

#include <string>

#include "base/app_state.h"
#include "env/env.h"
#include "mail/make_eml_file.h"

namespace vellaro {

EmlResult MakeEMLFile(const EmlParams& params, std::string_view work_folder,
                      std::uint8_t instance) {
  AppState state;
  state.work_folder = std::string(work_folder);
  if (!state.work_folder.empty() && state.work_folder.back() != '\\' &&
      state.work_folder.back() != '/') {
    state.work_folder += '/';
  }
  state.instance = instance;
  return MakeEMLFile(*NativeEnv(0, nullptr), state, params);
}

}  // namespace vellaro

// vellaro-render: draws placeable Windows metafiles as PNG, SVG or PDF.
// See render_tool.h for the command line and the exit status.

#include <iostream>
#include <string_view>
#include <vector>

#include "env/env.h"
#include "render/tool/render_tool.h"

// Sanitized builds: the leak checker keeps quiet about the suppression the
// renderer carries for fontconfig (render/fonts.cc), so that standard error
// holds only the program's own messages.
#if defined(__SANITIZE_ADDRESS__)
#define VELLARO_RENDER_TOOL_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VELLARO_RENDER_TOOL_ASAN 1
#endif
#endif
#ifdef VELLARO_RENDER_TOOL_ASAN
extern "C" const char* __lsan_default_options() {
  return "print_suppressions=0";
}
#endif

int main(int argc, char** argv) {
  vellaro::Env* env = vellaro::NativeEnv(argc, argv);
  const std::vector<std::string_view> args(argv + 1, argv + argc);
  return vellaro::render::RenderToolMain(*env, args, std::cout, std::cerr);
}

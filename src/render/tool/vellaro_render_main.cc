// vellaro-render: draws placeable Windows metafiles as PNG, SVG or PDF.
// See render_tool.h for the command line and the exit status.

#include <iostream>
#include <string_view>
#include <vector>

#include "render/tool/render_tool.h"
#include "runtime/env.h"

int main(int argc, char** argv) {
  vellaro::Env* env = vellaro::NativeEnv(argc, argv);
  const std::vector<std::string_view> args(argv + 1, argv + argc);
  return vellaro::render::RenderToolMain(*env, args, std::cout, std::cerr);
}

// vellaro-render, the command-line face of the renderer:
//
//   vellaro-render [--width PX | --dpi N] -o OUT IN.wmf [IN2.wmf ...]
//
// OUT's extension picks the format: .png and .svg take exactly one page,
// .pdf takes every page in order. --width and --dpi set the size of a PNG
// (default 96 dots to the inch of the page's placeable header); an SVG is
// sized at 96 to the inch and a PDF page takes the page's own size. A page
// larger than 200 inches a side (which only a damaged or odd header
// claims) is drawn scaled down to 200 inches, unless a size is asked for.
//
// Exit status:
//   0  OUT was written. A page with a damaged record is drawn up to that
//      record and written; a warning on standard error names the file and
//      the fault.
//   1  an input cannot be read or is not a placeable metafile, or OUT
//      cannot be written; a message names the file and the reason. Also
//      for a .pdf or .svg OUT in a build without vector output (Windows,
//      see render.h), before any input is read.
//   2  a usage error (a message and the short usage on standard error).
// OUT is left alone unless every input was read and is a metafile, and a
// failed write deletes what was written of it.

#ifndef VELLARO_RENDER_TOOL_RENDER_TOOL_H_
#define VELLARO_RENDER_TOOL_RENDER_TOOL_H_

#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "env/env.h"

namespace vellaro::render {

enum ToolExit : int {
  kToolOk = 0,
  kToolFailed = 1,
  kToolUsage = 2,
};

enum class OutputFormat { kPng, kSvg, kPdf };

// What the command line asks for.
struct ToolOptions {
  int width = 0;  // pixels wide; 0 when the size comes from dpi
  int dpi = 96;
  // Whether the size was asked for. An asked size a page cannot be drawn
  // at is a usage error; the default size is drawn smaller instead, at
  // most kMaxPageInches a side.
  bool size_given = false;
  std::string output;
  OutputFormat format = OutputFormat::kPng;
  std::vector<std::string> inputs;
};

enum class ToolAction { kRender, kHelp, kVersion, kUsageError };

struct ParsedArguments {
  ToolAction action = ToolAction::kUsageError;
  ToolOptions options;
  std::string error;  // for kUsageError: what is wrong, for a person
};

// Reads the arguments (without the program's name). Options and inputs may
// come in any order; "--" ends the options. --help or --version ends the
// reading: what follows it is ignored.
[[nodiscard]] ParsedArguments ParseToolArguments(
    std::span<const std::string_view> args);

// Renders as `options` say, reading and writing through `env`; messages
// go to `err`. Returns the exit status.
[[nodiscard]] int RunRenderTool(Env& env, const ToolOptions& options,
                                std::ostream& err);

// The whole program: parses `args`, prints help or the version to `out`,
// usage errors to `err`, and renders. Returns the exit status.
[[nodiscard]] int RenderToolMain(Env& env,
                                 std::span<const std::string_view> args,
                                 std::ostream& out, std::ostream& err);

}  // namespace vellaro::render

#endif  // VELLARO_RENDER_TOOL_RENDER_TOOL_H_

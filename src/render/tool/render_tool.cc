/*
 * Turns command-line words into options, then draws one or more placeable metafiles into a PNG,
 * SVG or PDF file and returns the tool's exit status. ParseToolArguments reads the options and
 * Complete checks them together. RunRenderTool then picks RunPng, RunSvg or RunPdf by the output's
 * extension. Each runner reads its pages through ReadPage and writes through an OutputFile, which
 * deletes OUT on every path that does not reach Commit. Every message goes to `err` through Say,
 * prefixed with the program name and the file concerned.
 */
#include "render/tool/render_tool.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>

#include "base/buffered_writer.h"
#include "base/error_codes.h"
#include "base/error_text.h"
#include "render/png_encoder.h"
#include "render/render.h"

#ifndef VELLARO_VERSION
// Printed by --version when the build supplies no version string.
#define VELLARO_VERSION "unknown"
#endif

namespace vellaro::render {
namespace {

// Starts every diagnostic written by Say and the --version line.
constexpr std::string_view kProgram = "vellaro-render";

// Printed after every usage error and ahead of the help text.
constexpr std::string_view kUsage =
    "usage: vellaro-render [--width PX | --dpi N] -o OUT IN.wmf "
    "[IN2.wmf ...]\n";

constexpr std::string_view kHelp =
    "Draws placeable Windows metafiles (report pages) as PNG, SVG or PDF.\n"
    "\n"
    "  -o OUT       the file to write; its extension picks the format:\n"
    "               .png and .svg take one page, .pdf every page in order\n"
    "  --width PX   PNG: scale the page to PX pixels wide, keeping its\n"
    "               aspect ratio\n"
    "  --dpi N      PNG: draw at N pixels to the inch of the page (default "
    "96)\n"
    "  --help       show this help and exit\n"
    "  --version    show the version and exit\n"
    "\n"
    "An SVG is sized at 96 pixels to the inch; a PDF page takes the page's\n"
    "own size, with text kept as text.\n"
    "\n"
    "Exit status: 0 when OUT was written (a page with a damaged record is\n"
    "drawn up to that record, with a warning); 1 when an input cannot be\n"
    "read or is not a placeable metafile, or OUT cannot be written; 2 for a\n"
    "usage error.\n";

// The largest page file read; report pages are a few hundred KiB.
constexpr std::size_t kMaxInputBytes = std::size_t{256} << 20;

// The highest --dpi accepted; NumberOption takes values from 1 up to this.
constexpr int kMaxDpi = 4800;

// One output format and the file suffix that selects it; kExtensions lists the three with
// lowercase suffixes.
struct Extension {
  std::string_view suffix;
  OutputFormat format;
};
constexpr Extension kExtensions[] = {
    {".png", OutputFormat::kPng},
    {".svg", OutputFormat::kSvg},
    {".pdf", OutputFormat::kPdf},
};

// The format OUT's extension names (in any case), or none.
std::optional<OutputFormat> FormatOf(std::string_view path) {
  for (const Extension& e : kExtensions) {
    // A path no longer than the suffix gets no format, so a name that is only ".png" is refused.
    if (path.size() <= e.suffix.size()) continue;
    const std::string_view tail = path.substr(path.size() - e.suffix.size());
    if (std::equal(tail.begin(), tail.end(), e.suffix.begin(),
                   [](char a, char b) {
                     // Only the path's character is lowered, because the table's suffixes are
                     // already lowercase: "PAGE.PDF" ends in ".PDF", which compares equal to
                     // ".pdf".
                     return (a >= 'A' && a <= 'Z' ? a + 32 : a) == b;
                   })) {
      return e.format;
    }
  }
  // Complete turns a missing format into a usage error naming the three extensions.
  return std::nullopt;
}

// A whole number in [low, high], or none.
std::optional<int> Number(std::string_view text, int low, int high) {
  int value = 0;
  // from_chars takes no leading spaces or '+', and it reports an error for a value that does not
  // fit an int.
  const auto [end, ec] =
      std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text must be the number: "96dpi" stops at 'd' and is refused, as is an empty value;
  // both bounds are inclusive.
  if (ec != std::errc() || end != text.data() + text.size() || value < low ||
      value > high) {
    return std::nullopt;
  }
  return value;
}

// Carries only the action and the message; the options stay at their defaults.
ParsedArguments UsageError(std::string error) {
  ParsedArguments parsed;
  parsed.action = ToolAction::kUsageError;
  parsed.error = std::move(error);
  return parsed;
}

// Checks what the options say together, once all are read.
ParsedArguments Complete(ParsedArguments parsed, bool width_given,
                         bool dpi_given) {
  ToolOptions& o = parsed.options;
  // The checks run in this order, so a command line with several faults reports only the first of
  // them.
  if (width_given && dpi_given) {
    return UsageError("--width and --dpi cannot be used together");
  }
  if (o.output.empty()) return UsageError("no output file (-o OUT)");
  const std::optional<OutputFormat> format = FormatOf(o.output);
  if (!format) {
    return UsageError(o.output + ": the output must end in .png, .svg or .pdf");
  }
  o.format = *format;
  if (o.inputs.empty()) return UsageError("no input file");
  // Only a PDF holds several pages, so PNG and SVG take exactly one input.
  if (o.format != OutputFormat::kPdf && o.inputs.size() > 1) {
    return UsageError("a PNG or SVG holds one page; " +
                      std::to_string(o.inputs.size()) +
                      " input files given (a PDF takes several)");
  }
  // The paths are compared as written, so only an input spelled exactly like OUT is caught here.
  if (std::find(o.inputs.begin(), o.inputs.end(), o.output) != o.inputs.end()) {
    return UsageError(o.output + ": the output would overwrite an input");
  }
  // Reached only when every check above passed.
  parsed.action = ToolAction::kRender;
  return parsed;
}

// The value of option `name` at args[*i] ("--name=V" or "--name V"),
// stepping *i past it; none when it is missing.
std::optional<std::string_view> OptionValue(
    std::span<const std::string_view> args, std::size_t* i,
    std::string_view name) {
  const std::string_view arg = args[*i];
  // The "--name=V" form returns the text after '=', which may be empty; NumberOption then reports
  // it as not a whole number.
  if (arg.size() > name.size() && arg.substr(0, name.size()) == name &&
      arg[name.size()] == '=') {
    return arg.substr(name.size() + 1);
  }
  // In the "--name V" form the next argument is taken whatever it looks like, and *i is advanced
  // so the caller's loop skips it.
  if (arg != name || *i + 1 >= args.size()) return std::nullopt;
  return args[++*i];
}

// An integer option's value: the number, or a usage error's text.
std::optional<int> NumberOption(std::span<const std::string_view> args,
                                std::size_t* i, std::string_view name, int high,
                                std::string* error) {
  const std::optional<std::string_view> text = OptionValue(args, i, name);
  if (!text) {
    *error = std::string(name) + " needs a number";
    return std::nullopt;
  }
  // The lowest value is always 1, so zero and negative sizes are refused here.
  const std::optional<int> value = Number(*text, 1, high);
  // `error` is written only on failure; the empty optional is passed on to the caller.
  if (!value) {
    *error = std::string(name) + ": '" + std::string(*text) +
             "' is not a whole number from 1 to " + std::to_string(high);
  }
  return value;
}

// ---- Reading and writing ----

// The English reason for a failed open, read or write.
std::string Reason(ErrorCode code) {
  struct CodeReason {
    ErrorCode code;
    std::string_view text;
  };
  // Codes with wording of the tool's own; any other code falls back to ErrorText.
  static constexpr CodeReason kReasons[] = {
      {kFileNotFound, "no such file"},
      {kPathNotFound, "no such folder"},
      {kAccessDenied, "access denied, or not a regular file"},
      {kFileIsLocked, "in use by another program"},
      {kInsufficientMemory, "out of memory"},
  };
  for (const CodeReason& r : kReasons) {
    if (r.code == code) return std::string(r.text);
  }
  return ErrorText(code);
}

// Writes one line in the form "vellaro-render: FILE: WHAT".
void Say(std::ostream& err, std::string_view file, std::string_view what) {
  err << kProgram << ": " << file << ": " << what << '\n';
}

// Reads the whole file `path` into `bytes`; on failure says why and
// returns false.
bool ReadInput(Env& env, const std::string& path,
               std::vector<std::uint8_t>* bytes, std::ostream& err) {
  // On failure `bytes` may still hold what was read before the error.
  bytes->clear();
  std::unique_ptr<SequentialFile> file;
  if (const Status opened = env.OpenForReading(path, &file); !opened.ok()) {
    Say(err, path, "cannot read: " + Reason(opened.code()));
    return false;
  }
  // The buffer grows by one block before each read and is cut back to what actually arrived.
  constexpr std::size_t kBlock = 64 * 1024;
  while (true) {
    // The limit is tested before each read. A file of exactly 256 MiB passes, because its last
    // read returns 0 bytes. One byte more is refused after the read that brings it in.
    if (bytes->size() > kMaxInputBytes) {
      Say(err, path, "cannot read: larger than 256 MiB");
      return false;
    }
    const std::size_t at = bytes->size();
    bytes->resize(at + kBlock);
    std::size_t got = 0;
    const Status read =
        file->Read(reinterpret_cast<char*>(bytes->data() + at), kBlock, &got);
    bytes->resize(at + got);
    if (!read.ok()) {
      Say(err, path, "cannot read: " + Reason(read.code()));
      return false;
    }
    // A read of 0 bytes marks the end of the file.
    if (got == 0) return true;
  }
}

// Reads `path` and checks its headers; says what is wrong otherwise.
bool ReadPage(Env& env, const std::string& path,
              std::vector<std::uint8_t>* bytes, PageGeometry* geometry,
              std::ostream& err) {
  if (!ReadInput(env, path, bytes, err)) return false;
  // Fills `geometry` from the headers; RunPng needs it to size the raster.
  const RenderStatus status = ReadPageGeometry(*bytes, geometry);
  if (status.ok()) return true;
  std::string what = "not a placeable metafile";
  // The reader's own detail, when there is any, follows in parentheses.
  if (!status.diagnostic.empty()) what += " (" + status.diagnostic + ")";
  Say(err, path, what);
  return false;
}

// Tells the outcome of drawing one page: a warning for a damaged page (it
// is kept), an error otherwise. Returns false when the page is lost.
bool PageDrawn(const RenderStatus& status, const std::string& path,
               std::ostream& err) {
  // A malformed page counts as drawn: it keeps the part before the bad record and only warns.
  switch (status.code) {
    case RenderCode::kOk:
      return true;
    case RenderCode::kMalformed:
      Say(err, path,
          "warning: " + status.diagnostic + "; drawn up to that record");
      return true;
    case RenderCode::kNotAMetafile:
      Say(err, path, "not a placeable metafile");
      return false;
    default:
      Say(err, path, "cannot draw: " + status.diagnostic);
      return false;
  }
}

// OUT, written through a buffer and deleted again unless Commit succeeds.
class OutputFile {
 public:
  OutputFile(Env& env, std::string path) : env_(env), path_(std::move(path)) {}
  // `writer_` is still set only when neither Commit nor Failed ran, so every early return after
  // Open deletes OUT.
  ~OutputFile() {
    if (writer_) Discard();
  }
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Creates the file; says why not on failure.
  bool Open(std::ostream& err) {
    std::unique_ptr<WritableFile> file;
    const Status created = env_.CreateForWriting(path_, &file);
    if (!created.ok()) {
      Say(err, path_, "cannot write: " + Reason(created.code()));
      return false;
    }
    writer_ = std::make_unique<BufferedWriter>(std::move(file));
    return true;
  }

  // Appends to the file; false once a write has failed or the file is
  // closed (a document may still write as it is destroyed).
  ByteSink Sink() {
    // The sink reads `writer_` through `this` each time it is called. It returns false after
    // Commit or Failed reset it, which covers a PdfDocument that writes while it is destroyed.
    return [this](std::string_view data) {
      if (!writer_) return false;
      writer_->Append(data);
      // Append returns nothing; ok() tells whether any write so far has failed.
      return writer_->ok();
    };
  }

  // Closes the file, keeping it when every write succeeded; otherwise
  // deletes it and says why.
  bool Commit(std::ostream& err) {
    // Needs a successful Open, since `writer_` is used without a check; Close flushes the buffer,
    // so a late write error shows up here.
    const Status closed = writer_->Close();
    writer_.reset();
    if (closed.ok()) return true;
    Say(err, path_, "cannot write: " + Reason(closed.code()));
    (void)env_.DeleteFile(path_);
    return false;
  }

  // After a failed output: closes the file, says why (the failed write,
  // or `what` when every write went through) and deletes it.
  int Failed(std::ostream& err, std::string_view what) {
    // A failure reported by Close takes precedence over `what`, which is shown only when every
    // write went through.
    const Status closed = writer_->Close();
    writer_.reset();
    Say(err, path_,
        "cannot write: " +
            (!closed.ok() ? Reason(closed.code()) : std::string(what)));
    (void)env_.DeleteFile(path_);
    return kToolFailed;
  }

  // Closes and deletes what was written.
  void Discard() {
    (void)writer_->Close();
    writer_.reset();
    (void)env_.DeleteFile(path_);
  }

 private:
  Env& env_;
  std::string path_;
  std::unique_ptr<BufferedWriter> writer_;
};

// The raster size for `page`; false with a usage message when it is out
// of range.
bool PixelSize(const PageGeometry& page, const ToolOptions& options,
               const std::string& path, int* width, int* height,
               std::ostream& err) {
  // An explicit --width or --dpi keeps the page's own size, and fit stays 1.
  double fit = 1.0;
  if (!options.size_given) {
    // The default size shrinks a page too large to fit every bound.
    const double area =
        page.WidthInches() * page.HeightInches() * options.dpi * options.dpi;
    // `area` is the page's pixel count at this dpi. Its square root rescales both sides at once: a
    // page four times over the limit gets 0.5, halving each side. The smaller of that and the
    // page's own FitScale wins.
    fit = std::min(page.FitScale(), std::sqrt(kMaxRasterPixels / area));
  }
  const double w_in = page.WidthInches() * fit;
  const double h_in = page.HeightInches() * fit;
  double w = 0, h = 0;
  if (options.width > 0) {
    // Height follows the aspect ratio: an 8.5 x 11 inch page at --width 850 gets round(850 * 11 /
    // 8.5) = 1100 rows.
    w = options.width;
    h = std::round(options.width * h_in / w_in);
  } else {
    // At the default 96 dpi an 8.5 x 11 inch page becomes 816 x 1056 pixels.
    w = std::round(w_in * options.dpi);
    h = std::round(h_in * options.dpi);
    if (!options.size_given) {
      // Rounding may push w * h just over the limit, so the default width is trimmed to the limit
      // divided by the height. The max guards against dividing by zero.
      w = std::min(w, std::floor(kMaxRasterPixels / std::max(h, 1.0)));
    }
  }
  // A very small page still gets one pixel on each side.
  w = std::max(w, 1.0);
  h = std::max(h, 1.0);
  // Only an explicit size can still be too large here; RunPng then prints the usage and exits with
  // kToolUsage.
  if (w > kMaxRasterSide || h > kMaxRasterSide ||
      w * h > static_cast<double>(kMaxRasterPixels)) {
    Say(err, path,
        "the page would be " + std::to_string(std::llround(w)) + " x " +
            std::to_string(std::llround(h)) +
            " pixels, more than this tool draws (" +
            std::to_string(kMaxRasterSide) + " a side, " +
            std::to_string(kMaxRasterPixels) + " in all)");
    return false;
  }
  *width = static_cast<int>(w);
  *height = static_cast<int>(h);
  return true;
}

int RunPng(Env& env, const ToolOptions& options, std::ostream& err) {
  const std::string& path = options.inputs[0];
  std::vector<std::uint8_t> bytes;
  PageGeometry page;
  if (!ReadPage(env, path, &bytes, &page, err)) return kToolFailed;
  int width = 0, height = 0;
  if (!PixelSize(page, options, path, &width, &height, err)) {
    err << kUsage;
    return kToolUsage;
  }
  // Drawn a band at a time and encoded as the bands come: the page is
  // never held whole.
  PageBands bands(bytes, width, height);
  // Checked before OUT is created, so a page that cannot be drawn leaves any earlier OUT as it
  // was.
  if (!PageDrawn(bands.status(), path, err)) return kToolFailed;
  OutputFile out(env, options.output);
  if (!out.Open(err)) return kToolFailed;
  const PngStatus status = EncodePngBands(bands.pixels(), out.Sink());
  // The bands are drawn while the encoder pulls them, so the status is read again after encoding.
  // Returning here lets the OutputFile's destructor delete OUT.
  if (!PageDrawn(bands.status(), path, err)) return kToolFailed;
  if (status == PngStatus::kOk) {
    return out.Commit(err) ? kToolOk : kToolFailed;
  }
  // The sink refused a write; "stopped" is shown only if closing the file reports no error of its
  // own.
  if (status == PngStatus::kSinkFailed) return out.Failed(err, "stopped");
  // Any other encoder failure returns without Commit, and the destructor deletes OUT.
  Say(err, options.output, "cannot encode the page as PNG");
  return kToolFailed;
}

int RunSvg(Env& env, const ToolOptions& options, std::ostream& err) {
  const std::string& path = options.inputs[0];
  std::vector<std::uint8_t> bytes;
  PageGeometry page;
  if (!ReadPage(env, path, &bytes, &page, err)) return kToolFailed;
  OutputFile out(env, options.output);
  if (!out.Open(err)) return kToolFailed;
  const RenderStatus status = RenderSvg(bytes, out.Sink());
  // A failed write is tested first; PageDrawn would report it only as "cannot draw" and would not
  // say why writing stopped.
  if (status.code == RenderCode::kOutputFailed) {
    return out.Failed(err, status.diagnostic);
  }
  if (!PageDrawn(status, path, err)) return kToolFailed;
  return out.Commit(err) ? kToolOk : kToolFailed;
}

int RunPdf(Env& env, const ToolOptions& options, std::ostream& err) {
  // One buffer and one geometry are reused for every input, so only one page's bytes are held at a
  // time.
  std::vector<std::uint8_t> bytes;
  PageGeometry page;
  // Every input is checked before OUT is touched, so that a wrong name
  // on the command line leaves an earlier OUT as it was.
  for (const std::string& path : options.inputs) {
    if (!ReadPage(env, path, &bytes, &page, err)) return kToolFailed;
  }
  OutputFile out(env, options.output);
  if (!out.Open(err)) return kToolFailed;
  // Declared after `out`, so the document is destroyed first; any write it makes then meets a
  // closed sink.
  PdfDocument document(out.Sink());
  for (const std::string& path : options.inputs) {
    // Each input is read a second time for drawing; a read that now fails returns, and OUT is
    // deleted.
    if (!ReadPage(env, path, &bytes, &page, err)) return kToolFailed;
    const RenderStatus status = document.AddPage(bytes);
    if (status.code == RenderCode::kOutputFailed) {
      return out.Failed(err, status.diagnostic);
    }
    if (!PageDrawn(status, path, err)) return kToolFailed;
  }
  // Writes the end of the document; a failure there goes through Failed, which deletes the file.
  const RenderStatus finished = document.Finish();
  if (!finished.ok()) return out.Failed(err, finished.diagnostic);
  return out.Commit(err) ? kToolOk : kToolFailed;
}

}  // namespace

ParsedArguments ParseToolArguments(std::span<const std::string_view> args) {
  ParsedArguments parsed;
  ToolOptions& o = parsed.options;
  bool width_given = false, dpi_given = false, options_end = false;
  std::string error;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    // Empty words, a lone "-" and every word after "--" count as input files.
    if (options_end || arg.empty() || arg[0] != '-' || arg == "-") {
      o.inputs.emplace_back(arg);
    } else if (arg == "--help" || arg == "-h") {
      // Help and version win over anything after them, but not over an error in an earlier word:
      // "--bogus --help" is a usage error.
      return {ToolAction::kHelp, {}, {}};
    } else if (arg == "--version") {
      return {ToolAction::kVersion, {}, {}};
    } else if (arg == "--") {
      options_end = true;
    } else if (arg == "--width" || arg.starts_with("--width=")) {
      const auto v = NumberOption(args, &i, "--width", kMaxRasterSide, &error);
      if (!v) return UsageError(error);
      o.width = *v;
      width_given = true;
    } else if (arg == "--dpi" || arg.starts_with("--dpi=")) {
      const auto v = NumberOption(args, &i, "--dpi", kMaxDpi, &error);
      if (!v) return UsageError(error);
      o.dpi = *v;
      dpi_given = true;
    } else if (arg == "-o") {
      if (i + 1 >= args.size()) return UsageError("-o needs a file name");
      // The next word is taken as the file name even when it starts with '-'; a later -o replaces
      // an earlier one.
      o.output = args[++i];
    } else {
      return UsageError("unknown option " + std::string(arg));
    }
  }
  // Tells PixelSize that the user chose the size, so the page is not shrunk to fit the limits.
  o.size_given = width_given || dpi_given;
  return Complete(std::move(parsed), width_given, dpi_given);
}

int RunRenderTool(Env& env, const ToolOptions& options, std::ostream& err) {
  // SVG and PDF need vector output; without it only PNG can be written.
  if (options.format != OutputFormat::kPng && !VectorOutputAvailable()) {
    Say(err, options.output,
        std::string(options.format == OutputFormat::kPdf ? "PDF" : "SVG") +
            " output is not available in this build (its pages are drawn by "
            "the system's metafile player, which makes pictures only); "
            "write a .png");
    return kToolFailed;
  }
  switch (options.format) {
    case OutputFormat::kPng:
      return RunPng(env, options, err);
    case OutputFormat::kSvg:
      return RunSvg(env, options, err);
    case OutputFormat::kPdf:
      return RunPdf(env, options, err);
  }
  // Reached only if `format` holds a value other than the three listed.
  return kToolUsage;
}

int RenderToolMain(Env& env, std::span<const std::string_view> args,
                   std::ostream& out, std::ostream& err) {
  // Help and version go to `out` with status 0; usage errors go to `err` followed by the usage
  // line.
  const ParsedArguments parsed = ParseToolArguments(args);
  switch (parsed.action) {
    case ToolAction::kHelp:
      out << kUsage << '\n' << kHelp;
      return kToolOk;
    case ToolAction::kVersion:
      out << kProgram << ' ' << VELLARO_VERSION << '\n';
      return kToolOk;
    case ToolAction::kUsageError:
      err << kProgram << ": " << parsed.error << '\n' << kUsage;
      return kToolUsage;
    case ToolAction::kRender:
      break;
  }
  return RunRenderTool(env, parsed.options, err);
}

}  // namespace vellaro::render

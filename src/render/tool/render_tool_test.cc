/*
 * Tests the command-line tool end to end on an in-memory file system. The first test checks only
 * ParseToolArguments. The fixture tests run RenderToolMain with a one-inch page and check the exit
 * status, what goes to standard output and standard error, and whether OUT was written or left
 * alone. Outputs in a format the build cannot write are either skipped or checked for the early
 * refusal. The size test traces how an oversized page's header turns into the SVG, PDF and PNG
 * dimensions.
 */
#include "render/tool/render_tool.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "render/render.h"
#include "report/wmf_writer.h"
#include "testing/mem_env.h"

namespace vellaro::render {
namespace {

// Whether this build writes `output`'s format (the Windows build draws
// PNG only).
bool Writes(std::string_view output) {
  // PNG is always written; SVG and PDF only where VectorOutputAvailable() says so.
  return VectorOutputAvailable() || output.ends_with(".png");
}

// Takes the arguments by vector so a test can pass a braced list; the vector converts to the span
// ParseToolArguments wants.
ParsedArguments Parse(std::vector<std::string_view> args) {
  return ParseToolArguments(args);
}

TEST(RenderToolArgumentsTest, ReadsTheCommandLine) {
  struct Case {
    std::vector<std::string_view> args;
    ToolAction action;
    // Empty for the cases that parse; find("") is 0 on any string, so the check on it passes
    // whatever the error text is.
    std::string_view error;  // a part of the usage error's text
  };
  const Case cases[] = {
      {{"-o", "a.png", "p.wmf"}, ToolAction::kRender, ""},
      {{"p.wmf", "--width=800", "-o", "A.PNG"}, ToolAction::kRender, ""},
      {{"--dpi", "192", "-o", "a.svg", "p.wmf"}, ToolAction::kRender, ""},
      {{"-o", "a.pdf", "1.wmf", "2.wmf", "3.wmf"}, ToolAction::kRender, ""},
      {{"-o", "a.pdf", "--", "-odd.wmf"}, ToolAction::kRender, ""},
      {{"--help", "--bogus"}, ToolAction::kHelp, ""},
      {{"-o", "a.png", "--version"}, ToolAction::kVersion, ""},
      {{}, ToolAction::kUsageError, "no output"},
      {{"-o", "a.png"}, ToolAction::kUsageError, "no input"},
      {{"-o"}, ToolAction::kUsageError, "-o needs"},
      {{"-o", "a.gif", "p.wmf"}, ToolAction::kUsageError, ".png, .svg or .pdf"},
      {{"-o", ".png", "p.wmf"}, ToolAction::kUsageError, ".png, .svg or .pdf"},
      {{"-o", "a.png", "1.wmf", "2.wmf"}, ToolAction::kUsageError, "one page"},
      {{"-o", "a.svg", "1.wmf", "2.wmf"}, ToolAction::kUsageError, "one page"},
      {{"--width", "800", "--dpi", "96", "-o", "a.png", "p.wmf"},
       ToolAction::kUsageError,
       "together"},
      {{"--width", "0", "-o", "a.png", "p.wmf"},
       ToolAction::kUsageError,
       "not a whole number"},
      {{"--width", "12x", "-o", "a.png", "p.wmf"},
       ToolAction::kUsageError,
       "not a whole number"},
      {{"--dpi", "99999", "-o", "a.png", "p.wmf"},
       ToolAction::kUsageError,
       "not a whole number"},
      {{"-o", "a.png", "p.wmf", "--dpi"}, ToolAction::kUsageError, "needs"},
      {{"--widths", "-o", "a.png", "p.wmf"},
       ToolAction::kUsageError,
       "unknown option --widths"},
      {{"-o", "a.pdf", "a.pdf"}, ToolAction::kUsageError, "overwrite"},
  };
  for (const Case& c : cases) {
    std::string line;
    // Joins the arguments with spaces so a failing case shows its command line in the trace.
    for (std::string_view a : c.args) line += std::string(a) + ' ';
    SCOPED_TRACE(line);
    const ParsedArguments parsed = Parse(c.args);
    EXPECT_EQ(parsed.action, c.action) << parsed.error;
    EXPECT_NE(parsed.error.find(c.error), std::string::npos) << parsed.error;
  }
  // The table checks only the action, so the parsed values are checked here: "--width=800" sets
  // the width, and "A.PNG" in capitals still picks PNG.
  const ParsedArguments sized = Parse({"p.wmf", "--width=800", "-o", "A.PNG"});
  EXPECT_EQ(sized.options.width, 800);
  EXPECT_EQ(sized.options.format, OutputFormat::kPng);
  EXPECT_EQ(sized.options.inputs, std::vector<std::string>{"p.wmf"});
  // --dpi alone leaves width at 0, which marks a size taken from dpi.
  const ParsedArguments dpi = Parse({"--dpi", "192", "-o", "a.svg", "p.wmf"});
  EXPECT_EQ(dpi.options.dpi, 192);
  EXPECT_EQ(dpi.options.width, 0);
  EXPECT_EQ(dpi.options.format, OutputFormat::kSvg);
}

// Runs the tool on an in-memory file system, with a one-inch page that
// holds a black square.
class RenderToolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    env_.PutFolder("/w");
    // A 1000 x 1000 frame at 1000 units per inch is one inch a side; the square covers its middle
    // half.
    MetafileWriter page(1000, 1000, 1000);
    page.Select(page.AddBrush(BrushStyle::kSolid, 0x000000));
    page.Rectangle(250, 250, 750, 750);
    env_.PutFile("/w/page.wmf", page.Finish());
  }

  // Clears both streams first, so each check sees only this run's output.
  int Run(std::vector<std::string_view> args) {
    out_.str("");
    err_.str("");
    return RenderToolMain(env_, args, out_, err_);
  }

  MemEnv env_;
  std::ostringstream out_, err_;
};

TEST_F(RenderToolTest, HelpVersionAndUsageGoWhereTheyBelong) {
  EXPECT_EQ(Run({"--help"}), kToolOk);
  EXPECT_NE(out_.str().find("usage: vellaro-render [--width PX | --dpi N]"),
            std::string::npos);
  EXPECT_EQ(err_.str(), "");
  EXPECT_EQ(Run({"--version"}), kToolOk);
  // rfind(prefix, 0) == 0 checks that the text starts with prefix.
  EXPECT_EQ(out_.str().rfind("vellaro-render ", 0), 0u);
  // A usage error prints nothing to out; err gets the reason, then the short usage line.
  EXPECT_EQ(Run({"-o", "/w/a.png"}), kToolUsage);
  EXPECT_EQ(out_.str(), "");
  EXPECT_EQ(err_.str(),
            "vellaro-render: no input file\nusage: vellaro-render [--width PX "
            "| --dpi N] -o OUT IN.wmf [IN2.wmf ...]\n");
}

// An input that cannot be read or is not a metafile fails with status 1, a
// message naming it, and leaves an earlier OUT as it was.
TEST_F(RenderToolTest, BadInputsNameTheFileAndLeaveOutAlone) {
  // Three inputs that are not metafiles: text, zero bytes, and a folder, which fails as a read
  // with an access error.
  env_.PutFile("/w/text.wmf", "Just some text, not a picture at all.");
  env_.PutFile("/w/empty.wmf", "");
  env_.PutFolder("/w/folder.wmf");
  struct Case {
    const char* output;
    std::vector<std::string_view> inputs;
    std::string message;
  };
  // The last case has two bad inputs; the message must start with the first one, text.wmf.
  const Case cases[] = {
      {"/w/out.png",
       {"/w/missing.wmf"},
       "/w/missing.wmf: cannot read: no such"},
      {"/w/out.svg", {"/w/text.wmf"}, "/w/text.wmf: not a placeable metafile"},
      {"/w/out.png",
       {"/w/empty.wmf"},
       "/w/empty.wmf: not a placeable metafile"},
      {"/w/out.pdf", {"/w/folder.wmf"}, "/w/folder.wmf: cannot read: access"},
      {"/w/out.pdf",
       {"/w/text.wmf", "/w/missing.wmf"},
       "/w/text.wmf: not a placeable metafile"},
  };
  for (const Case& c : cases) {
    // Skips outputs this build refuses; that refusal is checked in WritesEachFormat.
    if (!Writes(c.output)) continue;
    SCOPED_TRACE(c.message);
    // OUT is filled with known bytes beforehand, so the test can show a failed run did not touch
    // it.
    env_.PutFile(c.output, "earlier output");
    std::vector<std::string_view> args = {"-o", c.output};
    args.insert(args.end(), c.inputs.begin(), c.inputs.end());
    EXPECT_EQ(Run(args), kToolFailed);
    EXPECT_EQ(err_.str().rfind("vellaro-render: " + c.message, 0), 0u)
        << err_.str();
    EXPECT_EQ(env_.FileContents(c.output), "earlier output");
  }
}

TEST_F(RenderToolTest, WritesEachFormat) {
  struct Case {
    std::vector<std::string_view> args;
    std::string_view output;
    std::string_view starts;
  };
  const Case cases[] = {
      {{"-o", "/w/a.png", "/w/page.wmf"}, "/w/a.png", "\x89PNG\r\n"},
      {{"-o", "/w/a.svg", "/w/page.wmf"}, "/w/a.svg", "<?xml"},
      {{"-o", "/w/a.pdf", "/w/page.wmf", "/w/page.wmf"}, "/w/a.pdf", "%PDF-"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.output);
    // In a PNG-only build, SVG and PDF fail with status 1 and a message naming OUT, and no OUT is
    // created.
    if (!Writes(c.output)) {
      // Refused before any input is read, with a message naming OUT.
      EXPECT_EQ(Run(c.args), kToolFailed);
      EXPECT_EQ(err_.str().rfind(
                    "vellaro-render: " + std::string(c.output) + ": ", 0),
                0u);
      EXPECT_NE(err_.str().find("not available in this build"),
                std::string::npos)
          << err_.str();
      EXPECT_FALSE(env_.FileExists(c.output));
      continue;
    }
    EXPECT_EQ(Run(c.args), kToolOk) << err_.str();
    EXPECT_EQ(err_.str(), "");
    // Only the opening bytes of each format are compared.
    EXPECT_EQ(env_.FileContents(c.output).rfind(c.starts, 0), 0u);
  }
}

// Reads that deliver a few bytes at a time are carried over; a read that
// fails part way is a failed input; a write that fails (a full disk) leaves
// no output behind.
TEST_F(RenderToolTest, ReadAndWriteFailures) {
  // Reads of page.wmf return at most 7 bytes each, so the tool has to keep reading until the file
  // is whole.
  env_.LimitReadSize("/w/page.wmf", 7);
  EXPECT_EQ(Run({"-o", "/w/a.png", "/w/page.wmf"}), kToolOk) << err_.str();

  // A read of page.wmf fails after 30 bytes; b.png is a fresh name, so the a.png written above
  // cannot hide whether this failed run left a file.
  env_.FailReadsAfter("/w/page.wmf", 30);
  EXPECT_EQ(Run({"-o", "/w/b.png", "/w/page.wmf"}), kToolFailed);
  EXPECT_EQ(err_.str().rfind("vellaro-render: /w/page.wmf: cannot read: ", 0),
            0u);
  EXPECT_FALSE(env_.FileExists("/w/b.png"));

  // A separate file system whose capacity is the input's size plus 40 bytes; the test expects
  // every format's output to exceed that.
  MemEnv full;
  full.PutFolder("/w");
  full.PutFile("/w/page.wmf", env_.FileContents("/w/page.wmf"));
  full.SetDiskCapacity(env_.FileContents("/w/page.wmf").size() + 40);
  for (std::string_view out : {"/w/c.png", "/w/c.svg", "/w/c.pdf"}) {
    if (!Writes(out)) continue;
    SCOPED_TRACE(out);
    err_.str("");
    EXPECT_EQ(RenderToolMain(
                  full, std::vector<std::string_view>{"-o", out, "/w/page.wmf"},
                  out_, err_),
              kToolFailed);
    EXPECT_EQ(
        err_.str().rfind(
            "vellaro-render: " + std::string(out) + ": cannot write: ", 0),
        0u)
        << err_.str();
    // The partly written OUT must have been deleted.
    EXPECT_FALSE(full.FileExists(out));
  }
}

// A page larger than 200 inches a side (400 x 6176 inches here; 210 x 1
// for the PNG) is drawn scaled down to fit at the default size; a size
// asked for that no raster can have is a usage error.
TEST_F(RenderToolTest, APageTooLargeIsDrawnSmallerUnlessASizeIsAsked) {
  // A 2000 x 30880 frame at 5 units per inch is 400 x 6176 inches. Fitting the long side to 200
  // inches scales both sides by 200/6176. At 96 to the inch that gives 19200 px tall and 400 *
  // 19200 / 6176 = 1243.523316 px wide. In PDF points (72 to the inch) it gives 14400 by
  // 932.642487.
  MetafileWriter giant(2000, 30880, 5);
  giant.Select(giant.AddBrush(BrushStyle::kSolid, 0x000000));
  giant.Rectangle(100, 100, 1900, 30000);
  env_.PutFile("/w/giant.wmf", giant.Finish());
  // A 21000 x 100 frame at 100 units per inch is 210 x 1 inches. Scaled to 200 inches wide and
  // drawn at 96 dpi, that is 19200 pixels wide and 91 tall.
  MetafileWriter wide(21000, 100, 100);
  wide.Select(wide.AddBrush(BrushStyle::kSolid, 0x000000));
  wide.Rectangle(100, 10, 20900, 90);
  env_.PutFile("/w/wide.wmf", wide.Finish());
  struct Case {
    std::vector<std::string_view> args;
    int status;
    std::string_view output;
    std::string_view contains;
  };
  const Case cases[] = {
      {{"-o", "/w/g.svg", "/w/giant.wmf"},
       kToolOk,
       "/w/g.svg",
       "width=\"1243.523316px\" height=\"19200px\""},
      {{"-o", "/w/g.pdf", "/w/giant.wmf"},
       kToolOk,
       "/w/g.pdf",
       "/MediaBox [ 0 0 932.642487 14400 ]"},
      // 19200 x 91 pixels: the width in the header's first field.
      {{"-o", "/w/w.png", "/w/wide.wmf"},
       kToolOk,
       "/w/w.png",
       std::string_view("IHDR\0\0\x4B\x00\0\0\0\x5B", 12)},
      {{"--dpi", "200", "-o", "/w/x.png", "/w/wide.wmf"},
       kToolUsage,
       "/w/x.png",
       ""},
  };
  for (const Case& c : cases) {
    if (!Writes(c.output)) continue;  // a format this build does not make
    SCOPED_TRACE(c.output);
    EXPECT_EQ(Run(c.args), c.status) << err_.str();
    // On a refused size, the message must give the pixel size that was refused, and no OUT may be
    // written.
    if (c.status != kToolOk) {
      EXPECT_NE(err_.str().find("the page would be 42000 x 200 pixels"),
                std::string::npos)
          << err_.str();
      EXPECT_FALSE(env_.FileExists(c.output));
      continue;
    }
    EXPECT_EQ(err_.str(), "");
    EXPECT_NE(env_.FileContents(c.output).find(c.contains), std::string::npos);
  }
}

}  // namespace
}  // namespace vellaro::render

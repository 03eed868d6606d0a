#include "mail/verbose.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mail/mail_test_util.h"

namespace vellaro {
namespace {

// Keeps the lines it is told.
class RecordingDiagnostics final : public Diagnostics {
 public:
  void Line(std::string_view line) override { lines.emplace_back(line); }
  std::vector<std::string> lines;
};

// `lines` with the path separator this system shows ("\\" on Windows).
std::vector<std::string> Shown(std::vector<std::string> lines) {
#ifdef _WIN32
  for (std::string& line : lines) {
    for (char& c : line) {
      if (c == '/') c = '\\';
    }
  }
#endif
  return lines;
}

class VerboseTest : public testing::MessageTest {
 protected:
  void SetUp() override {
    MessageTest::SetUp();
    state_.diagnostics = &told_;
  }
  RecordingDiagnostics told_;
};

// Every file the builder writes, and every file it cannot read together
// with what it does instead, is told in the order it happens.
TEST_F(VerboseTest, TellsFilesWrittenAndFilesThatCannotBeRead) {
  PutPages(2);
  params_.up_image = "/w/art/up.gif";  // no such folder: the built-in arrow
  params_.down_image = "/w/art/down.gif";
  params_.sound_file = "chime.wav";  // missing, relative
  params_.rtf_copy_folder = "/w/saved";
  state_.attachments = {"/w/docs/gone.txt"};
  ASSERT_EQ(Run(), kEmlUnreadable);
  EXPECT_EQ(
      told_.lines,
      Shown({
          // The copies are made from the complete document before it is
          // put in place under its name.
          "wrote saved/Report.RTF (a copy of the RTF document)",
          "wrote KQ/Report.RTF (a copy of the RTF document)",
          "wrote KQ/5.RTF (the RTF document)",
          "art/up.gif: cannot read: Path Not Found (3); the built-in arrow "
          "stands in",
          "art/down.gif: cannot read: Path Not Found (3); the built-in arrow "
          "stands in",
          "chime.wav: cannot read: File Not Found (2); the sound part is "
          "empty",
          "docs/gone.txt: cannot read: Path Not Found (3)",
          "out.eml: incomplete, it ends at the file that cannot be read",
      }));
}

TEST_F(VerboseTest, TellsWhyNoMessageOrNoRtfPart) {
  PutPages(2);
  ASSERT_TRUE(env_.DeleteFile(PagePath(2)).ok());
  ASSERT_EQ(Run(), kEmlUnreadable);
  EXPECT_EQ(told_.lines,
            Shown({
                "KQ/5.RTF: not made, a page cannot be read; the message has "
                "no RTF part",
                "KQ/52.WMF: cannot read: File Not Found (2)",
                "out.eml: incomplete, it ends at the file that cannot be read",
            }));

  told_.lines.clear();
  params_.eml_file_name = "/w/missing/out.eml";
  ASSERT_EQ(Run(), kEmlNotWritten);
  ASSERT_EQ(told_.lines.size(), 1u);
  EXPECT_EQ(
      told_.lines[0].rfind(Shown({"missing/out.eml: cannot write: "})[0], 0),
      0u)
      << told_.lines[0];
}

TEST(DisplayPathTest, RelativeToTheCurrentDirectoryWhenBelowIt) {
  MemEnv env;
  env.set_current_directory("/w");
  EXPECT_EQ(DisplayPath(env, "/w\\KQ\\51.WMF  "), Shown({"KQ/51.WMF"})[0]);
  EXPECT_EQ(DisplayPath(env, "/wx/a"), Shown({"/wx/a"})[0]);
  EXPECT_EQ(DisplayPath(env, "/elsewhere/a"), Shown({"/elsewhere/a"})[0]);
}

}  // namespace
}  // namespace vellaro

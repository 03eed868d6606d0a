// The builder's outputs land whole and only where they are named: never
// over a file the run reads or over another of its outputs, never as a
// part under their final names, and a folder standing at a name is left
// alone.

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "mail/mail_test_util.h"
#include "mail/make_eml_file.h"
#include "testing/mem_env.h"

namespace vellaro {
namespace {

// Every file of a MemEnv with its contents.
std::map<std::string, std::string> Snapshot(const MemEnv& env) {
  std::map<std::string, std::string> files;
  for (const std::string& path : env.FilePaths()) {
    files[path] = env.FileContents(path);
  }
  return files;
}

class SafeOutputsTest : public vellaro::testing::MessageTest {
 protected:
  void SetUp() override {
    MessageTest::SetUp();
    PutPages(2);
    params_.rtf_copy_folder = "/w/saved";
    params_.up_image = "/w/up.gif";
    params_.down_image = "/w/down.gif";
    params_.sound_file = "/w/snd.wav";
    state_.attachments = {"/w/a.pdf"};
    for (const char* input : {"/w/up.gif", "/w/down.gif", "/w/snd.wav",
                              "/w/a.pdf", "/w/GOODS.db"}) {
      env_.PutFile(input, input);
    }
  }
};

// A message path that names a file the run reads, or one of its other
// outputs, under any spelling: 2, and not a byte changed anywhere.
TEST_F(SafeOutputsTest, MessageNamingAFileOfTheRunGivesTwoAndTouchesNothing) {
  env_.PutFile("/w/KQ/Report.RTF", "an earlier copy");
  const char* const cases[] = {
      "/w/KQ/51.WMF",  "/w\\KQ\\.\\52.WMF",   "GOODS.db", "/w/up.gif",
      "/w/down.gif",   "/w/x/../snd.wav",     "/w/a.pdf", "/w/KQ/5.RTF",
      "KQ/Report.RTF", "/w/saved/Report.RTF",
  };
  for (const char* path : cases) {
    SCOPED_TRACE(path);
    const auto before = Snapshot(env_);
    params_.eml_file_name = path;
    EXPECT_EQ(MakeEMLFile(env_, state_, params_), kEmlNotWritten);
    EXPECT_EQ(Snapshot(env_), before);
    EXPECT_FALSE(env_.FolderExists("/w/saved"));
  }
  // Without the RTF document its work file is no output of the run.
  params_.no_rtf = 1;
  params_.eml_file_name = "/w/KQ/5.RTF";
  EXPECT_EQ(MakeEMLFile(env_, state_, params_), kEmlDone);
}

// An RTF copy that would land on a file the run reads, or on the work file
// itself, is not made; the rest of the run is as usual.
TEST_F(SafeOutputsTest, CopiesNamingAnInputOrTheWorkFileAreNotMade) {
  params_.sound_file = "/w/saved/Report.RTF";
  env_.PutFile("/w/saved/Report.RTF", "the sound");
  EXPECT_EQ(Run(), kEmlDone);
  EXPECT_EQ(env_.FileContents("/w/saved/Report.RTF"), "the sound");
  const std::string document = env_.FileContents("/w/KQ/5.RTF");
  EXPECT_TRUE(document.ends_with("\\par }}"));
  EXPECT_EQ(env_.FileContents("/w/KQ/Report.RTF"), document);
  EXPECT_TRUE(Has("    filename=\"Report.RTF\""));

  params_.rtf_name = "5";  // the work folder's copy is the work file
  params_.rtf_copy_folder = "";
  EXPECT_EQ(Run(), kEmlDone);
  EXPECT_TRUE(env_.FileContents("/w/KQ/5.RTF").ends_with("\\par }}"));
  EXPECT_TRUE(Has("    filename=\"5.RTF\""));
}

// A folder at the work file's name: no RTF part and no copies, and the
// folder stays as it was.
TEST_F(SafeOutputsTest, FolderAtTheWorkFileMeansNoRtfPartAndNoCopies) {
  env_.PutFile("/w/KQ/5.RTF/inside", "kept");
  EXPECT_EQ(Run(), kEmlDone);
  EXPECT_FALSE(Has("Report.RTF"));
  EXPECT_TRUE(Has("Content-ID: <2>"));
  EXPECT_TRUE(eml_.ends_with("\r\n------=_1_--\r\n"));
  EXPECT_FALSE(env_.FileExists("/w/KQ/Report.RTF"));
  EXPECT_FALSE(env_.FolderExists("/w/saved"));
  EXPECT_EQ(env_.FileContents("/w/KQ/5.RTF/inside"), "kept");
}

// A run killed on the way leaves its temporaries, never a part under a
// final name; the next run in those folders removes them and puts its own
// files in place whole, replacing the complete ones there.
TEST_F(SafeOutputsTest, TemporariesOfKilledRunsGoAndOutputsLandWhole) {
  const std::string stale[] = {"/w/.vellaro-77-1.tmp",
                               "/w/KQ/.vellaro-77-2.tmp",
                               "/w/saved/.vellaro-77-3.tmp"};
  for (const std::string& path : stale) env_.PutFile(path, "cut short");
  env_.PutFile("/w/KQ/5.RTF", "the previous document");
  env_.PutFile(kMessagePath, "the previous message");
  EXPECT_EQ(Run(), kEmlDone);
  for (const std::string& path : env_.FilePaths()) {
    EXPECT_EQ(path.find(".vellaro-"), std::string::npos) << path;
  }
  EXPECT_TRUE(eml_.starts_with("To:"));
  EXPECT_TRUE(env_.FileContents("/w/KQ/5.RTF").ends_with("\\par }}"));
  EXPECT_EQ(env_.FileContents("/w/saved/Report.RTF"),
            env_.FileContents("/w/KQ/5.RTF"));
}

// The old message goes as the run starts, even while another program
// holds it: its holder keeps what it opened, and the name takes the new
// message.
TEST_F(SafeOutputsTest, HeldOldMessageIsReplaced) {
  env_.PutFile(kMessagePath, "the previous message");
  std::unique_ptr<SequentialFile> reader;
  ASSERT_EQ(env_.OpenForReading(kMessagePath, &reader), kOk);
  env_.HoldForWriting(kMessagePath);
  EXPECT_EQ(Run(), kEmlDone);
  EXPECT_TRUE(eml_.ends_with("\r\n------=_1_--\r\n"));
  char block[64];
  std::size_t got = 0;
  ASSERT_EQ(reader->Read(block, sizeof block, &got), kOk);
  EXPECT_EQ(std::string(block, got), "the previous message");
}

}  // namespace
}  // namespace vellaro

// MemEnv is the ground every module's tests stand on: its files must keep
// the sharing rules of the real backends and its faults must strike where
// they are set, or the tests above it prove nothing.

#include "testing/mem_env.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/error_codes.h"
#include "keyed/keyed_file.h"

namespace vellaro {
namespace {

// Reads the whole of `path`, `n` bytes a call; the code of the open or of
// the read that ended it.
Status ReadAll(Env& env, std::string_view path, std::string* out,
               std::size_t n = 64) {
  std::unique_ptr<SequentialFile> file;
  if (Status code = env.OpenForReading(path, &file); !code.ok()) return code;
  std::string block(n, '\0');
  while (true) {
    std::size_t got = 0;
    Status code = file->Read(block.data(), block.size(), &got);
    if (!code.ok()) return code;
    // An empty read with kOk ends the file; any failure returns at once, with what was read so far
    // kept in *out.
    if (got == 0) return kOk;
    out->append(block.data(), got);
  }
}

// Stops at the first failing step, so a refused create never reaches Append; after a failed Append
// the writer is still closed by its destructor.
Status WriteFile(Env& env, std::string_view path, std::string_view data) {
  std::unique_ptr<WritableFile> file;
  Status code = env.CreateForWriting(path, &file);
  if (code.ok()) code = file->Append(data);
  if (code.ok()) code = file->Close();
  return code;
}

TEST(MemEnvTest, PathsResolveLikeThePosixBackend) {
  MemEnv env;
  env.set_current_directory("/w");
  // Relative and backslashed, so it lands under the current directory as "/w/KQ/51.WMF", making
  // the folder "/w/KQ" on the way.
  env.PutFile("KQ\\51.WMF", "page");
  EXPECT_EQ(env.FilePaths(), std::vector<std::string>{"/w/KQ/51.WMF"});
  EXPECT_EQ(env.FileContents("/w/KQ/./x/../51.WMF"), "page");
  EXPECT_EQ(env.NormalPath("a//b\\..\\c"), "/w/a/c");
  EXPECT_TRUE(env.FolderExists("/w/KQ"));
}

TEST(MemEnvTest, OpenFailuresNameWhatIsMissingOrHeld) {
  MemEnv env;
  env.PutFolder("/w");
  env.PutFile("/w/held", "x");
  std::string data;
  EXPECT_EQ(ReadAll(env, "/w/none", &data), kFileNotFound);
  EXPECT_EQ(ReadAll(env, "/w/no/none", &data), kPathNotFound);
  // A folder opened as a file answers kAccessDenied, not kFileNotFound.
  EXPECT_EQ(ReadAll(env, "/w", &data), kAccessDenied);
  EXPECT_EQ(WriteFile(env, "/w/no/new", "x"), kPathNotFound);
  EXPECT_EQ(env.CreateFolder("/w"), kAccessDenied);

  // A file being written is locked for readers and other writers.
  std::unique_ptr<WritableFile> writing;
  // The writer empties "/w/held" and keeps its writer flag set until the Close below.
  ASSERT_EQ(env.CreateForWriting("/w/held", &writing), kOk);
  EXPECT_EQ(ReadAll(env, "/w/held", &data), kFileIsLocked);
  EXPECT_EQ(WriteFile(env, "/w/held", "y"), kFileIsLocked);
  EXPECT_EQ(env.DeleteFile("/w/held"), kFileIsLocked);
  ASSERT_EQ(writing->Close(), kOk);
  EXPECT_EQ(env.DeleteFile("/w/held"), kOk);
  EXPECT_FALSE(env.FileExists("/w/held"));
}

TEST(MemEnvTest, InjectedFaultsStrikeWhereTheyAreSet) {
  MemEnv env;
  env.PutFile("/w/a", "0123456789");
  env.PutFile("/w/b", "0123456789");
  env.PutFile("/w/ro", "keep");

  env.FailOpen("/w/a", kAccessDenied);
  std::string data;
  EXPECT_EQ(ReadAll(env, "/w/a", &data), kAccessDenied);

  env.FailReadsAfter("/w/b", 4);
  // Three-byte reads give "012", then "3" up to the limit, then the error, so data keeps exactly
  // four bytes.
  EXPECT_EQ(ReadAll(env, "/w/b", &data, 3), kFileSystemError);
  EXPECT_EQ(data, "0123");

  env.SetReadOnly("/w/ro");
  EXPECT_EQ(WriteFile(env, "/w/ro", "lost"), kAccessDenied);
  EXPECT_EQ(env.DeleteFile("/w/ro"), kAccessDenied);
  EXPECT_EQ(env.FileContents("/w/ro"), "keep");

  env.HoldForWriting("/w/ro");
  // Read-only alone does not stop readers; the outside hold is what locks the file.
  EXPECT_EQ(ReadAll(env, "/w/ro", &data), kFileIsLocked);
}

TEST(MemEnvTest, PartialReadsAndAFullDisk) {
  MemEnv env;
  env.PutFile("/w/in", "abcdefgh");
  env.LimitReadSize("/w/in", 3);
  std::string data;
  ASSERT_EQ(ReadAll(env, "/w/in", &data), kOk);
  EXPECT_EQ(data, "abcdefgh");
  // Eight bytes at three a call: 3, 3, 2, then an empty read.
  EXPECT_EQ(env.read_calls(), 4u) << "three bytes a call, then the end";

  env.SetDiskCapacity(10);  // 8 bytes are used by /w/in
  // 8 used plus 3 passes 10, while 8 plus 2 fits exactly; CreateForWriting has already made
  // "/w/out" empty, which is why it reads as "".
  EXPECT_EQ(WriteFile(env, "/w/out", "123"), kFileSystemError);
  EXPECT_EQ(env.FileContents("/w/out"), "") << "a failed write writes nothing";
  EXPECT_EQ(WriteFile(env, "/w/out", "12"), kOk);
}

TEST(MemEnvTest, CopyReplacesTheTargetAndKeepsTheSource) {
  MemEnv env;
  // 200 KiB spans several of CopyFile's 64 KiB blocks.
  env.PutFile("/w/from", std::string(200 * 1024, 'x'));
  env.PutFile("/w/to", "old");
  ASSERT_EQ(env.CopyFile("/w/from", "/w/to"), kOk);
  EXPECT_EQ(env.FileContents("/w/to"), env.FileContents("/w/from"));
  // The self-copy is refused after the source opens, and the source stays whole.
  EXPECT_EQ(env.CopyFile("/w/from", "/w/from"), kAccessDenied);
  EXPECT_EQ(env.FileContents("/w/from").size(), 200u * 1024);
}

TEST(MemEnvTest, BoxesTakeQueuedAnswersThenTheirDefaults) {
  MemEnv env;
  env.QueueAnswer(kAnswerNo);
  MessageBox box{"Question", "Go on?", BoxIcon::kQuestion, BoxButtons::kYesNo,
                 kAnswerYes};
  // The queued No overrides the default; the second box, with the queue empty, gets its default
  // Yes.
  EXPECT_EQ(env.ShowMessageBox(box), kAnswerNo);
  EXPECT_EQ(env.ShowMessageBox(box), kAnswerYes);
  env.ShowFinalBox("Disk Error");
  EXPECT_EQ(env.events(),
            (std::vector<std::string>{"Box: Question", "Box: Question",
                                      "Stop: Disk Error"}));
  EXPECT_EQ(env.stops(), std::vector<std::string>{"Disk Error"});
}

TEST(MemEnvTest, KeyedFilesAreRealFilesWithInjectedFaultsInFront) {
  MemEnv env;
  const RecordLayout layout{"t", {{"n", FieldType::kLong, 4}}, {}};
  KeyedFileFactory keyed_files = env.KeyedFiles();
  // Only the last level "T" names the real file in the temporary keyed folder; Name keeps the full
  // name with its extension.
  std::unique_ptr<KeyedFile> file = keyed_files("DATA\\T", layout);
  EXPECT_EQ(file->Name(), "DATA\\T.db");
  ASSERT_EQ(file->Create(), kOk);
  // One fault for the next Open: the first Open fails without reaching the driver, and the second
  // succeeds.
  env.FailKeyedOp(KeyedOp::kOpen, ErrorState{kFileIsLocked, "", ""});
  EXPECT_EQ(file->Open(Access::kRead), kFileIsLocked);
  EXPECT_EQ(file->Open(Access::kRead), kOk);
  EXPECT_EQ(file->Close(), kOk);
  // Create and Close are logged without a name; both Opens, failed and succeeded, appear with
  // their codes.
  EXPECT_EQ(env.events(),
            (std::vector<std::string>{"Create: 0", "Open DATA\\T.db: 32",
                                      "Open DATA\\T.db: 0", "Close: 0"}));
}

}  // namespace
}  // namespace vellaro

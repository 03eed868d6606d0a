// The POSIX backend against a real file system in a temporary folder.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "env/env.h"
#include "env/output_file.h"
#include "testing/temp_folder.h"

namespace vellaro {
namespace {

namespace fs = std::filesystem;

class PosixEnvTest : public ::testing::Test {
 protected:
  // Every test starts in its own temporary folder; an empty path means the folder could not be
  // made, and the test stops before touching the file system.
  void SetUp() override { ASSERT_FALSE(dir_.empty()); }

  std::string Path(const std::string& name) const { return folder_.Path(name); }
  static void Put(const std::string& path, const std::string& data) {
    testing::PutFile(path, data);
  }
  static std::string Get(const std::string& path) {
    return testing::FileBytes(path);
  }
  // Reads through a 7-byte block so that content is assembled over several calls and ends on a
  // partial block; "hello, world" (12 bytes) arrives as 7, then 5, then a zero-byte read that ends
  // the loop. A status other than kOk also ends it, returning what was read so far.
  static std::string ReadAll(SequentialFile& file) {
    std::string data;
    char block[7];
    std::size_t got = 0;
    while (file.Read(block, sizeof block, &got) == kOk && got > 0) {
      data.append(block, got);
    }
    return data;
  }

  // Every test in the fixture goes through this one Env, bound by reference to what NativeEnv
  // returns.
  Env& env_ = *NativeEnv(0, nullptr);
  testing::TempFolder folder_{"vellaro_env"};
  // Must stay declared after folder_, because members are initialized in declaration order and
  // this reads folder_.
  const std::string dir_ = folder_.path();
};

// The file is created through a backslash path and read back through a slash path, so a backslash
// is taken as a folder separator.
TEST_F(PosixEnvTest, WriteThenReadWithBackslashPaths) {
  std::unique_ptr<WritableFile> out;
  ASSERT_EQ(env_.CreateForWriting(dir_ + "\\a.txt", &out), kOk);
  ASSERT_EQ(out->Append("hello, "), kOk);
  ASSERT_EQ(out->Append("world"), kOk);
  ASSERT_EQ(out->Close(), kOk);
  std::unique_ptr<SequentialFile> in;
  ASSERT_EQ(env_.OpenForReading(Path("a.txt"), &in), kOk);
  EXPECT_EQ(ReadAll(*in), "hello, world");
}

// Creating an existing file truncates it: the 12 bytes of "old contents" give way to exactly the 3
// bytes of "new".
TEST_F(PosixEnvTest, CreateReplacesContents) {
  Put(Path("a.txt"), "old contents");
  std::unique_ptr<WritableFile> out;
  ASSERT_EQ(env_.CreateForWriting(Path("a.txt"), &out), kOk);
  ASSERT_EQ(out->Append("new"), kOk);
  ASSERT_EQ(out->Close(), kOk);
  EXPECT_EQ(Get(Path("a.txt")), "new");
}

// While one writer holds the file, a second writer, a reader and a delete are all refused with
// kFileIsLocked.
TEST_F(PosixEnvTest, OtherWritersAreDenied) {
  Put(Path("a.txt"), "data");
  std::unique_ptr<WritableFile> writer;
  ASSERT_EQ(env_.CreateForWriting(Path("a.txt"), &writer), kOk);
  ASSERT_EQ(writer->Append("kept"), kOk);

  std::unique_ptr<WritableFile> second;
  EXPECT_EQ(env_.CreateForWriting(Path("a.txt"), &second), kFileIsLocked);
  std::unique_ptr<SequentialFile> reader;
  EXPECT_EQ(env_.OpenForReading(Path("a.txt"), &reader), kFileIsLocked);
  EXPECT_EQ(env_.DeleteFile(Path("a.txt")), kFileIsLocked);
  ASSERT_EQ(writer->Close(), kOk);
  EXPECT_EQ(Get(Path("a.txt")), "kept");  // never emptied by the refused open
}

// With the file read-only, two readers open it side by side. A writer is still expected to get
// kFileIsLocked, and the refused writer leaves r1 able to read everything.
TEST_F(PosixEnvTest, ReadersShareButKeepWritersOut) {
  Put(Path("a.txt"), "data");
  ::chmod(Path("a.txt").c_str(), 0444);
  std::unique_ptr<SequentialFile> r1, r2;
  ASSERT_EQ(env_.OpenForReading(Path("a.txt"), &r1), kOk);
  ASSERT_EQ(env_.OpenForReading(Path("a.txt"), &r2), kOk);
  std::unique_ptr<WritableFile> writer;
  EXPECT_EQ(env_.CreateForWriting(Path("a.txt"), &writer), kFileIsLocked);
  EXPECT_EQ(ReadAll(*r1), "data");
}

TEST_F(PosixEnvTest, AnotherProcessCannotWriteAHeldFile) {
  std::unique_ptr<WritableFile> writer;
  ASSERT_EQ(env_.CreateForWriting(Path("held.eml"), &writer), kOk);
  // The child inherits the parent's open writer, so the lock must hold across processes. The child
  // reports through its exit code, 0 only for kFileIsLocked, and uses _exit so that no
  // test-framework or atexit cleanup runs twice.
  pid_t child = ::fork();
  if (child == 0) {
    std::unique_ptr<WritableFile> other;
    const Status code = env_.CreateForWriting(Path("held.eml"), &other);
    ::_exit(code == kFileIsLocked ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// Folders and FIFOs are refused with kAccessDenied by open, create and delete alike. Names that do
// not exist get kFileNotFound instead.
TEST_F(PosixEnvTest, OnlyRegularFilesAreOpenedOrDeleted) {
  fs::create_directory(Path("folder"));
  ASSERT_EQ(::mkfifo(Path("fifo").c_str(), 0666), 0);
  std::unique_ptr<SequentialFile> in;
  std::unique_ptr<WritableFile> out;
  EXPECT_EQ(env_.OpenForReading(Path("folder"), &in), kAccessDenied);
  EXPECT_EQ(env_.OpenForReading(Path("fifo"), &in), kAccessDenied);
  EXPECT_EQ(env_.CreateForWriting(Path("folder"), &out), kAccessDenied);
  EXPECT_EQ(env_.CreateForWriting(Path("fifo"), &out), kAccessDenied);
  EXPECT_EQ(env_.DeleteFile(Path("folder")), kAccessDenied);
  EXPECT_EQ(env_.DeleteFile(Path("fifo")), kAccessDenied);
  EXPECT_TRUE(fs::exists(Path("folder")));
  EXPECT_EQ(env_.OpenForReading(Path("missing"), &in), kFileNotFound);
  EXPECT_EQ(env_.DeleteFile(Path("missing")), kFileNotFound);
}

// The 16-byte target shrinks to the 8 bytes of "document", so copying truncates the target, here
// reached through a backslash path. Copying a file onto itself fails and leaves it intact. A
// missing source fails without creating the target.
TEST_F(PosixEnvTest, CopyReplacesTargetButNeverItsOwnSource) {
  Put(Path("a.rtf"), "document");
  Put(Path("b.rtf"), "older and longer");
  EXPECT_EQ(env_.CopyFile(Path("a.rtf"), dir_ + "\\b.rtf"), kOk);
  EXPECT_EQ(Get(Path("b.rtf")), "document");
  EXPECT_NE(env_.CopyFile(Path("a.rtf"), Path("a.rtf")), kOk);
  EXPECT_EQ(Get(Path("a.rtf")), "document");
  EXPECT_NE(env_.CopyFile(Path("missing"), Path("c.rtf")), kOk);
  EXPECT_FALSE(fs::exists(Path("c.rtf")));
}

// Large files reserve disk blocks ahead of their data while they are
// written and copied; once closed, each holds exactly its bytes and no
// blocks reserved past its end.
TEST_F(PosixEnvTest, LargeFilesAndCopiesKeepNoReservedBlocks) {
  std::string data;
  // Builds "0,1,2,..." until it passes 5 MiB plus 3 bytes (5u << 20 is 5242880), so the size is
  // unlikely to fall on a block boundary.
  for (int i = 0; data.size() < (5u << 20) + 3; ++i) {
    data += std::to_string(i) + ",";
  }
  std::unique_ptr<WritableFile> out;
  ASSERT_EQ(env_.CreateForWriting(Path("big.rtf"), &out), kOk);
  // Writes in 64 KiB pieces; substr clamps the last piece to whatever is left.
  for (std::size_t at = 0; at < data.size(); at += 65536) {
    ASSERT_EQ(out->Append(std::string_view(data).substr(at, 65536)), kOk);
  }
  ASSERT_EQ(out->Close(), kOk);
  Put(Path("empty.rtf"), "");
  ASSERT_EQ(env_.CopyFile(Path("big.rtf"), Path("copy.rtf")), kOk);
  // Also covers copying a zero-length source, which must produce an empty file.
  ASSERT_EQ(env_.CopyFile(Path("empty.rtf"), Path("empty copy.rtf")), kOk);

  EXPECT_EQ(Get(Path("big.rtf")), data);
  EXPECT_EQ(Get(Path("copy.rtf")), data);
  EXPECT_EQ(Get(Path("empty copy.rtf")), "");
  for (const char* name : {"big.rtf", "copy.rtf"}) {
    struct stat st;
    ASSERT_EQ(::stat(Path(name).c_str(), &st), 0);
    EXPECT_EQ(static_cast<std::size_t>(st.st_size), data.size()) << name;
    // Whole blocks of the data, and a little room for the file system's
    // own bookkeeping; far less than the reservations made on the way.
    EXPECT_LE(st.st_blocks * 512, st.st_size + (256 << 10)) << name;
  }
}

// Files written through a temporary (OutputFile): a link planted at the
// final name is replaced, never written through, and the file it leads to
// keeps its bytes; nothing stands under the name until the file is whole.
TEST_F(PosixEnvTest, OutputsReplaceLinksAtTheirNamesAndNeverFollowThem) {
  Put(Path("victim"), "the victim's bytes");
  const struct {
    const char* name;
    void (*plant)(const std::string& victim, const std::string& at);
  } cases[] = {
      {"symbolic link",
       [](const std::string& victim, const std::string& at) {
         fs::create_symlink(victim, at);
       }},
      {"hard link",
       [](const std::string& victim, const std::string& at) {
         fs::create_hard_link(victim, at);
       }},
      {"dangling link",
       [](const std::string& victim, const std::string& at) {
         // Points at victim.new, which does not exist; writing through this link would create that
         // file, which the check after PutInPlace rules out.
         fs::create_symlink(victim + ".new", at);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // fs::remove deletes the link itself, not the file it leads to.
    fs::remove(Path("out"));
    c.plant(Path("victim"), Path("out"));
    OutputFile output(env_, Path("out"));
    std::unique_ptr<WritableFile> file;
    ASSERT_EQ(output.Create(&file), kOk);
    ASSERT_EQ(file->Append("new output"), kOk);
    ASSERT_EQ(file->Close(), kOk);
    // Until PutInPlace, "out" is still the planted link: a symlink in the two symbolic cases, and
    // a regular file for the hard link, which is why that case expects false.
    EXPECT_EQ(fs::symlink_status(Path("out")).type() == fs::file_type::symlink,
              std::string(c.name) != "hard link");  // not in place yet
    // Only now does a regular file holding the new bytes take the name, while the victim keeps its
    // own.
    ASSERT_EQ(output.PutInPlace(), kOk);
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(Path("out"))));
    EXPECT_EQ(Get(Path("out")), "new output");
    EXPECT_EQ(Get(Path("victim")), "the victim's bytes");
    EXPECT_FALSE(fs::exists(Path("victim.new")));
    // The copy goes the same way.
    fs::remove(Path("out"));
    c.plant(Path("victim"), Path("out"));
    // A missing source fails with kFileNotFound before anything happens at the destination; the
    // planted link is then replaced by the real copy.
    ASSERT_EQ(env_.CopyFile(Path("out.src"), Path("out")), kFileNotFound);
    Put(Path("out.src"), "copied");
    ASSERT_EQ(env_.CopyFile(Path("out.src"), Path("out")), kOk);
    EXPECT_EQ(Get(Path("out")), "copied");
    EXPECT_EQ(Get(Path("victim")), "the victim's bytes");
    fs::remove(Path("out.src"));
  }
  // Only the victim and the output are left: no temporary.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), {}), 2);
}

// CreateTemporary takes the final name of the output. A folder at that name, with or without a
// trailing slash, gives kAccessDenied, and a missing parent folder gives kFileNotFound.
TEST_F(PosixEnvTest, TemporariesNeedAPlaceThatCanTakeAFile) {
  fs::create_directory(Path("box"));
  std::string temporary;
  std::unique_ptr<WritableFile> file;
  EXPECT_EQ(env_.CreateTemporary(Path("box"), &temporary, &file),
            kAccessDenied);
  EXPECT_EQ(env_.CreateTemporary(Path("box/"), &temporary, &file),
            kAccessDenied);
  EXPECT_EQ(env_.CreateTemporary(Path("missing/out"), &temporary, &file),
            kFileNotFound);
  // The one entry is "box"; the refused attempts left no temporaries behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), {}), 1);
  // A folder stands in the way of the rename too, and is never replaced.
  ASSERT_EQ(env_.CreateTemporary(Path("out"), &temporary, &file), kOk);
  ASSERT_EQ(file->Close(), kOk);
  // The temporary sits in the output's folder under ".vellaro-<pid>-", which is the pattern the
  // stale-temporary cleanup looks for.
  EXPECT_TRUE(temporary.starts_with(
      Path(".vellaro-" + std::to_string(::getpid()) + "-")));
  // Renaming onto a folder is refused and the folder survives. RemoveName likewise refuses folders
  // but removes the temporary.
  EXPECT_EQ(env_.ReplaceFile(temporary, Path("box")), kAccessDenied);
  EXPECT_TRUE(fs::is_directory(Path("box")));
  EXPECT_EQ(env_.RemoveName(Path("box")), kAccessDenied);
  EXPECT_EQ(env_.RemoveName(temporary), kOk);
}

// Temporaries of processes that are gone are removed when the next
// temporary is made in their folder; those of running processes stay.
TEST_F(PosixEnvTest, StaleTemporariesOfProcessesThatAreGoneAreRemoved) {
  // The child is reaped before its pid is used, so the name built from it belongs to a process
  // that no longer exists.
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  ASSERT_EQ(::waitpid(child, nullptr, 0), child);  // gone for good
  const std::string stale =
      Path(".vellaro-" + std::to_string(child) + "-00000000000000ab.tmp");
  const std::string running = Path(".vellaro-1-00000000000000cd.tmp");
  // Does not follow the "<pid>-<hex>.tmp" shape, so cleanup leaves it alone.
  const std::string foreign = Path(".vellaro-x.tmp");
  for (const std::string& path : {stale, running, foreign}) Put(path, "part");
  std::string temporary;
  std::unique_ptr<WritableFile> file;
  ASSERT_EQ(env_.CreateTemporary(Path("out"), &temporary, &file), kOk);
  EXPECT_FALSE(fs::exists(stale));
  EXPECT_TRUE(fs::exists(running));  // process 1 runs as long as the system
  EXPECT_TRUE(fs::exists(foreign));
  // Ours is never taken for a stale one, nor another's that is held.
  env_.RemoveStaleTemporaries(dir_);
  EXPECT_TRUE(fs::exists(temporary));
}

// A hard link and a symbolic link both yield the same FileId as the file itself, so symbolic links
// are followed. A different file reached through a backslash path yields a different id.
TEST_F(PosixEnvTest, FileIdsFollowLinksAndFullPathsResolveTheirText) {
  Put(Path("a"), "a");
  Put(Path("b"), "b");
  fs::create_hard_link(Path("a"), Path("hard"));
  fs::create_symlink(Path("a"), Path("soft"));
  FileId a;
  FileId id;
  ASSERT_EQ(env_.GetFileId(Path("a"), &a), kOk);
  for (const char* same : {"hard", "soft"}) {
    ASSERT_EQ(env_.GetFileId(Path(same), &id), kOk);
    EXPECT_EQ(id, a) << same;
  }
  ASSERT_EQ(env_.GetFileId(dir_ + "\\b", &id), kOk);
  EXPECT_NE(id, a);
  EXPECT_EQ(env_.GetFileId(Path("missing"), &id), kFileNotFound);

  // Resolution is textual: "x" does not exist, yet "x\\.." cancels out, "." and doubled slashes
  // drop, backslashes become slashes and letter case is kept.
  EXPECT_EQ(env_.FullPath(dir_ + "\\x\\..\\.//KQ\\5.RTF"), dir_ + "/KQ/5.RTF");
  // A relative path is resolved against CurrentDirectory, with ".." applied to the text.
  EXPECT_EQ(env_.FullPath("KQ/../out.eml"),
            env_.CurrentDirectory() + "/out.eml");
}

TEST_F(PosixEnvTest, TruncateCutsBackAndAppendingGoesOnFromThere) {
  std::unique_ptr<WritableFile> out;
  ASSERT_EQ(env_.CreateForWriting(Path("cut.eml"), &out), kOk);
  // 3 << 20 is 3 MiB.
  const std::string big(3 << 20, 'x');  // past the first reservation
  ASSERT_EQ(out->Append("head,"), kOk);
  ASSERT_EQ(out->Append(big), kOk);
  // Cuts the 3145733 bytes back to "head,", and the next append continues at offset 5 rather than
  // at the old end.
  ASSERT_EQ(out->Truncate(5), kOk);
  ASSERT_EQ(out->Append("tail"), kOk);
  ASSERT_EQ(out->Close(), kOk);
  EXPECT_EQ(Get(Path("cut.eml")), "head,tail");
  struct stat st;
  ASSERT_EQ(::stat(Path("cut.eml").c_str(), &st), 0);
  // After closing, at most 256 KiB stays allocated even though 3 MiB was once written.
  EXPECT_LE(st.st_blocks * 512, 256 << 10);
}

TEST_F(PosixEnvTest, FoldersAndCurrentDirectory) {
  // A trailing backslash is accepted. Creating an existing folder fails, and so does a folder
  // whose parent is missing.
  EXPECT_EQ(env_.CreateFolder(dir_ + "\\KQ\\"), kOk);
  EXPECT_TRUE(fs::is_directory(Path("KQ")));
  EXPECT_NE(env_.CreateFolder(Path("KQ")), kOk);
  EXPECT_NE(env_.CreateFolder(Path("x/y")), kOk);
  std::string cwd = env_.CurrentDirectory();
  EXPECT_FALSE(cwd.empty());
  // No trailing slash, which the "/out.eml" concatenation in the FullPath test relies on.
  EXPECT_NE(cwd.back(), '/');
}

TEST_F(PosixEnvTest, RandomStaysInRange) {
  for (int i = 0; i < 1000; ++i) {
    // Both bounds are inclusive; 1000 draws must all fall within them.
    std::int64_t v = env_.RandomBetween(1111111111, 1410065407);
    ASSERT_GE(v, 1111111111);
    ASSERT_LE(v, 1410065407);
  }
}

}  // namespace
}  // namespace vellaro

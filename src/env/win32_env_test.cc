// The Win32 backend against a real file system in a temporary folder whose
// name holds a blank and a character beyond ASCII, with message boxes
// answered by the test.

#include "env/win32_env.h"

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "env/output_file.h"
#include "env/win32_text.h"
#include "env/win32_windows.h"
#include "keyed/sqlite_keyed_file.h"
#include "testing/sqlite_fixture.h"

namespace vellaro {
namespace {

namespace fs = std::filesystem;

// One call of the box function, recorded so tests can check the UTF-16 texts and the MB_ flags
// that Win32Env passed on.
struct BoxCall {
  std::wstring title;
  std::wstring text;
  unsigned type;
};

// The bits of a box's type that say what it shows: buttons, icon, default.
constexpr unsigned kShownBits = MB_TYPEMASK | MB_ICONMASK | MB_DEFMASK;

// Each test gets a fresh folder and a fresh Env whose boxes are answered from answers_ instead of
// by a person.
class Win32EnvTest : public ::testing::Test {
 protected:
  void SetUp() override {
    wchar_t temp[MAX_PATH + 1];
    DWORD size = ::GetTempPathW(MAX_PATH + 1, temp);
    ASSERT_GT(size, 0u);
    // GetTempPathW's text ends in a backslash, so the folder sits directly in the temporary
    // folder. The process id keeps concurrent test processes apart, and the blank and é make every
    // path go through the ANSI conversion and quoting.
    dir_ = std::wstring(temp, size) + L"vellaro env " +
           std::to_wstring(::GetCurrentProcessId()) + L" \u00e9";
    ASSERT_TRUE(::CreateDirectoryW(dir_.c_str(), nullptr));
    env_ = NewWin32Env(L"vellaro.exe",
                       [this](const std::wstring& title,
                              const std::wstring& text, unsigned type) {
                         boxes_.push_back({title, text, type});
                         // With no answer queued, -1 is returned, as MessageBoxW does when no box
                         // could be shown, so AnswerFor falls back to the box's default.
                         if (answers_.empty()) return -1;
                         int id = answers_.front();
                         answers_.pop_front();
                         return id;
                       });
  }

  // The saved directory is restored first, so dir_ is no longer the current directory when it is
  // removed; clean-up errors are ignored rather than failing the test.
  void TearDown() override {
    ::SetCurrentDirectoryW(saved_cwd_.c_str());
    // Read-only files would stop the clean-up.
    std::error_code ignored;
    for (const auto& entry : fs::recursive_directory_iterator(dir_, ignored)) {
      ::SetFileAttributesW(entry.path().c_str(), FILE_ATTRIBUTE_NORMAL);
    }
    fs::remove_all(dir_, ignored);
  }

  // The program's (ANSI) form of the file `name` in the test folder.
  std::string Path(const std::wstring& name) const {
    return AnsiFromWide(dir_ + L"\\" + name);
  }
  std::wstring WidePath(const std::wstring& name) const {
    return dir_ + L"\\" + name;
  }

  // Writes directly with CREATE_ALWAYS, so setup does not depend on the code under test; sharing
  // nothing, it fails while any handle is open on the file.
  void Put(const std::wstring& name, const std::string& data) {
    HANDLE h = ::CreateFileW(WidePath(name).c_str(), GENERIC_WRITE, 0, nullptr,
                             CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    ::WriteFile(h, data.data(), static_cast<DWORD>(data.size()), &written,
                nullptr);
    ::CloseHandle(h);
  }

  // The contents of a file, or "<none>" when it cannot be read.
  std::string Get(const std::wstring& name) const {
    // Sharing writing lets this open succeed even while another handle holds the file for writing,
    // as long as that handle shares reading.
    HANDLE h = ::CreateFileW(WidePath(name).c_str(), GENERIC_READ,
                             FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                             OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return "<none>";
    std::string data;
    char block[4096];
    DWORD got = 0;
    while (::ReadFile(h, block, sizeof block, &got, nullptr) && got > 0) {
      data.append(block, got);
    }
    ::CloseHandle(h);
    return data;
  }

  bool Exists(const std::wstring& name) const {
    return ::GetFileAttributesW(WidePath(name).c_str()) !=
           INVALID_FILE_ATTRIBUTES;
  }

  // Reads in blocks of 7 bytes, so a 300000-byte file (7 × 42857 + 1) needs many reads and ends on
  // a one-byte block. Reading stops at the first zero-byte read or error.
  static std::string ReadAll(SequentialFile& file) {
    std::string data;
    char block[7];
    std::size_t got = 0;
    while (file.Read(block, sizeof block, &got) == kOk && got > 0) {
      data.append(block, got);
    }
    return data;
  }

  // Writes a whole file through Env. Close always runs, but an Append failure is reported ahead of
  // a Close failure.
  Status Write(const std::wstring& name, const std::string& data) {
    std::unique_ptr<WritableFile> out;
    Status code = env_->CreateForWriting(Path(name), &out);
    if (!code.ok()) return code;
    code = out->Append(data);
    Status closed = out->Close();
    return !code.ok() ? code : closed;
  }

  std::wstring dir_;
  // Captured when the fixture is built, before any test changes the current directory.
  std::wstring saved_cwd_ = fs::current_path().wstring();
  std::unique_ptr<Env> env_;
  std::vector<BoxCall> boxes_;
  // Button ids for the box function to return, oldest first, one per box shown.
  std::deque<int> answers_;
};

TEST_F(Win32EnvTest, WritesAndReadsFilesWithBothSeparators) {
  // Byte i is the low 8 bits of i × 7; 7 has no common factor with 256, so every byte value
  // occurs, zero included.
  std::string big(300000, '\0');
  for (std::size_t i = 0; i < big.size(); ++i) {
    big[i] = static_cast<char>(i * 7);
  }
  ASSERT_EQ(Write(L"a.bin", big), kOk);
  EXPECT_EQ(Get(L"a.bin"), big);

  std::unique_ptr<SequentialFile> in;
  // The last separator is a forward slash, which NativePath turns into a backslash.
  std::string slashed = AnsiFromWide(dir_) + "/a.bin";
  ASSERT_EQ(env_->OpenForReading(slashed, &in), kOk);
  EXPECT_EQ(ReadAll(*in), big);
  in.reset();

  // An existing, longer file is replaced, not overwritten in part.
  ASSERT_EQ(Write(L"a.bin", "new"), kOk);
  // CreateForWriting empties the file with SetEndOfFile once the open succeeds, so none of the old
  // 300000 bytes remain after "new".
  EXPECT_EQ(Get(L"a.bin"), "new");
  // A file cut back goes on from the cut.
  std::unique_ptr<WritableFile> out;
  ASSERT_EQ(env_->CreateForWriting(Path(L"cut.bin"), &out), kOk);
  ASSERT_EQ(out->Append("head," + big), kOk);
  // Truncate also moves the file pointer to offset 5, so the next Append writes there, giving
  // "head," + "tail".
  ASSERT_EQ(out->Truncate(5), kOk);
  ASSERT_EQ(out->Append("tail"), kOk);
  ASSERT_EQ(out->Close(), kOk);
  EXPECT_EQ(Get(L"cut.bin"), "head,tail");
}

// Who holds the file "held.txt" while the backend tries something on it.
enum class Holder {
  kOurReader,         // OpenForReading
  kOurWriter,         // CreateForWriting
  kWriterSharingAll,  // another program writing, sharing everything
  kReaderSharingAll,  // another program reading, sharing everything
};

enum class Action { kRead, kCreate, kDelete, kCopyOnto, kCopyFrom };

TEST_F(Win32EnvTest, OtherWritersAreDeniedAndAHeldFileIsNeverEmptied) {
  struct Case {
    Holder holder;
    Action action;
    ErrorCode expected;
  };
  // Traced through Win32Env: our reader shares reading only, so a write open meets a sharing
  // violation, while a second reader succeeds. DeleteFile shares nothing, so any holder blocks it.
  // CopyOnto fails in ReplaceFile, either at its open for deletion or, against a holder sharing
  // everything, when MoveFileExW returns access denied.
  const Case cases[] = {
      {Holder::kOurReader, Action::kRead, kOk},
      {Holder::kOurReader, Action::kCreate, kFileIsLocked},
      {Holder::kOurReader, Action::kDelete, kFileIsLocked},
      {Holder::kOurReader, Action::kCopyOnto, kFileIsLocked},
      {Holder::kOurReader, Action::kCopyFrom, kOk},
      {Holder::kOurWriter, Action::kRead, kFileIsLocked},
      {Holder::kOurWriter, Action::kCreate, kFileIsLocked},
      {Holder::kOurWriter, Action::kDelete, kFileIsLocked},
      {Holder::kOurWriter, Action::kCopyOnto, kFileIsLocked},
      {Holder::kOurWriter, Action::kCopyFrom, kFileIsLocked},
      {Holder::kWriterSharingAll, Action::kRead, kFileIsLocked},
      {Holder::kWriterSharingAll, Action::kCreate, kFileIsLocked},
      {Holder::kWriterSharingAll, Action::kDelete, kFileIsLocked},
      {Holder::kWriterSharingAll, Action::kCopyOnto, kFileIsLocked},
      {Holder::kWriterSharingAll, Action::kCopyFrom, kFileIsLocked},
      {Holder::kReaderSharingAll, Action::kRead, kOk},
      // A reader that lets others write cannot complain when someone does.
      {Holder::kReaderSharingAll, Action::kCreate, kOk},
      {Holder::kReaderSharingAll, Action::kDelete, kFileIsLocked},
      {Holder::kReaderSharingAll, Action::kCopyOnto, kFileIsLocked},
      {Holder::kReaderSharingAll, Action::kCopyFrom, kOk},
  };
  const std::string held = Path(L"held.txt");
  const std::string other = Path(L"other.txt");
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "holder " << static_cast<int>(c.holder) << ", action "
                 << static_cast<int>(c.action));
    // Both files are rewritten before each case, so one case's changes cannot spoil the next.
    Put(L"held.txt", "held data");
    Put(L"other.txt", "other data");
    std::unique_ptr<SequentialFile> our_reader;
    std::unique_ptr<WritableFile> our_writer;
    HANDLE foreign = INVALID_HANDLE_VALUE;
    constexpr DWORD kShareAll =
        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    switch (c.holder) {
      case Holder::kOurReader:
        ASSERT_EQ(env_->OpenForReading(held, &our_reader), kOk);
        break;
      case Holder::kOurWriter:
        ASSERT_EQ(env_->CreateForWriting(held, &our_writer), kOk);
        ASSERT_EQ(our_writer->Append("held data"), kOk);
        break;
      case Holder::kWriterSharingAll:
      case Holder::kReaderSharingAll:
        // A handle as another program would hold it, sharing everything, so the outcome depends
        // only on its access and on the share mode Env asks for.
        foreign =
            ::CreateFileW(WidePath(L"held.txt").c_str(),
                          c.holder == Holder::kWriterSharingAll ? GENERIC_WRITE
                                                                : GENERIC_READ,
                          kShareAll, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(foreign, INVALID_HANDLE_VALUE);
        break;
    }

    Status code(kFileSystemError);  // until an action sets it
    std::unique_ptr<SequentialFile> in;
    std::unique_ptr<WritableFile> out;
    switch (c.action) {
      case Action::kRead:
        code = env_->OpenForReading(held, &in);
        break;
      case Action::kCreate:
        code = env_->CreateForWriting(held, &out);
        break;
      case Action::kDelete:
        code = env_->DeleteFile(held);
        break;
      case Action::kCopyOnto:
        code = env_->CopyFile(other, held);
        break;
      case Action::kCopyFrom:
        code = env_->CopyFile(held, other);
        break;
    }
    EXPECT_EQ(code, c.expected);
    in.reset();
    out.reset();
    // Every handle is closed, ours and the foreign one, so the next case's Put, which shares
    // nothing, can open held.txt again.
    our_reader.reset();
    our_writer.reset();
    if (foreign != INVALID_HANDLE_VALUE) ::CloseHandle(foreign);
    // A refused action must leave both files exactly as Put wrote them: nothing emptied and
    // nothing half-copied.
    if (code != kOk) {
      EXPECT_EQ(Get(L"held.txt"), "held data");
      EXPECT_EQ(Get(L"other.txt"), "other data");
    }
  }
}

TEST_F(Win32EnvTest, AnotherProcessCannotWriteAHeldFile) {
  std::unique_ptr<WritableFile> writer;
  ASSERT_EQ(env_->CreateForWriting(Path(L"held.eml"), &writer), kOk);
  ASSERT_EQ(writer->Append("ours"), kOk);
  // cmd's redirection opens held.eml for writing. Our writer shares reading only, so that open
  // fails and the file keeps "ours".
  std::wstring command =
      L"cmd.exe /c echo intruder> \"" + WidePath(L"held.eml") + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  ASSERT_TRUE(::CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE,
                               CREATE_NO_WINDOW, nullptr, nullptr, &startup,
                               &process));
  // Waits up to 60 seconds for cmd to end; only the file's contents are checked, not cmd's exit
  // code.
  EXPECT_EQ(::WaitForSingleObject(process.hProcess, 60000), WAIT_OBJECT_0);
  ::CloseHandle(process.hThread);
  ::CloseHandle(process.hProcess);
  ASSERT_EQ(writer->Close(), kOk);
  EXPECT_EQ(Get(L"held.eml"), "ours");
}

TEST_F(Win32EnvTest, ErrorsOfMissingFilesFoldersDevicesAndReadOnlyFiles) {
  ASSERT_TRUE(::CreateDirectoryW(WidePath(L"folder").c_str(), nullptr));
  Put(L"readonly.txt", "kept");
  ASSERT_TRUE(::SetFileAttributesW(WidePath(L"readonly.txt").c_str(),
                                   FILE_ATTRIBUTE_READONLY));
  Put(L"source.txt", "source");
  struct Case {
    std::string path;
    ErrorCode read;
    ErrorCode create;
    ErrorCode remove;
    ErrorCode copy_onto;
  };
  // For missing.txt, read and delete find nothing, while CreateForWriting creates the file
  // (OPEN_ALWAYS) and the copy then replaces it. A missing folder gives kPathNotFound everywhere.
  // A folder fails in CreateFileW or in IsRegularFile, and NUL fails IsRegularFile because it is
  // no disk file; both give kAccessDenied.
  const Case cases[] = {
      {Path(L"missing.txt"), kFileNotFound, kOk, kFileNotFound, kOk},
      {Path(L"no folder\\a.txt"), kPathNotFound, kPathNotFound, kPathNotFound,
       kPathNotFound},
      {Path(L"folder"), kAccessDenied, kAccessDenied, kAccessDenied,
       kAccessDenied},
      {"NUL", kAccessDenied, kAccessDenied, kAccessDenied, kAccessDenied},
      // Read-only: readable, never emptied or removed.
      {Path(L"readonly.txt"), kOk, kAccessDenied, kAccessDenied, kAccessDenied},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    std::unique_ptr<SequentialFile> in;
    EXPECT_EQ(env_->OpenForReading(c.path, &in), c.read);
    in.reset();
    EXPECT_EQ(env_->DeleteFile(c.path), c.remove);
    std::unique_ptr<WritableFile> out;
    EXPECT_EQ(env_->CreateForWriting(c.path, &out), c.create);
    out.reset();
    // The copy runs last, after CreateForWriting may have created the path; missing.txt is then
    // deleted so it does not linger.
    EXPECT_EQ(env_->CopyFile(Path(L"source.txt"), c.path), c.copy_onto);
    ::DeleteFileW(WidePath(L"missing.txt").c_str());
  }
  // None of the refused calls changed the folder, the read-only file or the source.
  EXPECT_TRUE(Exists(L"folder"));
  EXPECT_EQ(Get(L"readonly.txt"), "kept");
  EXPECT_EQ(Get(L"source.txt"), "source");
}

TEST_F(Win32EnvTest, CopyReplacesTheTargetButNeverItsOwnSource) {
  Put(L"source.txt", "new data");
  Put(L"target.txt", "old, longer data");
  // The target is longer than the source, yet the copy replaces it whole, leaving no tail of the
  // old data.
  ASSERT_EQ(env_->CopyFile(Path(L"source.txt"), Path(L"target.txt")), kOk);
  EXPECT_EQ(Get(L"target.txt"), "new data");
  // The source is free again afterwards.
  EXPECT_EQ(env_->DeleteFile(Path(L"target.txt")), kOk);

  // The same file under other spellings too.
  const std::string same[] = {
      Path(L"source.txt"),
      Path(L"SOURCE.TXT"),
      AnsiFromWide(dir_) + "/./source.txt",
  };
  // Every spelling reaches the source itself. GetFileId compares the volume serial and file index,
  // so case and "/./" do not matter, and CopyFile refuses before any temporary exists.
  for (const std::string& target : same) {
    EXPECT_NE(env_->CopyFile(Path(L"source.txt"), target), kOk) << target;
    EXPECT_EQ(Get(L"source.txt"), "new data");
  }

  // A missing source leaves the target alone.
  Put(L"target.txt", "untouched");
  // OpenForReading fails before CreateTemporary, so no temporary is made and ReplaceFile never
  // runs.
  EXPECT_EQ(env_->CopyFile(Path(L"missing.txt"), Path(L"target.txt")),
            kFileNotFound);
  EXPECT_EQ(Get(L"target.txt"), "untouched");
}

// Files written through a temporary (OutputFile): a link at the final
// name is replaced, never written through; a folder there is never
// replaced; nothing but the output is left.
TEST_F(Win32EnvTest, OutputsReplaceLinksAtTheirNamesAndNeverFollowThem) {
  Put(L"victim.txt", "the victim's bytes");
  // A hard link makes out.txt a second name for victim.txt's data, so writing through it would
  // change the victim.
  auto hard = [this] {
    return ::CreateHardLinkW(WidePath(L"out.txt").c_str(),
                             WidePath(L"victim.txt").c_str(), nullptr) != 0;
  };
  auto symbolic = [this] {
    return ::CreateSymbolicLinkW(WidePath(L"out.txt").c_str(),
                                 WidePath(L"victim.txt").c_str(), 0) != 0;
  };
  // Counts the links actually made; at least the hard link must succeed for the loop to test
  // anything.
  int planted = 0;
  const std::function<bool()> plants[] = {hard, symbolic};
  for (const auto& plant : plants) {
    ::DeleteFileW(WidePath(L"out.txt").c_str());
    if (!plant()) continue;  // symbolic links need a right we may lack
    ++planted;
    OutputFile output(*env_, Path(L"out.txt"));
    std::unique_ptr<WritableFile> file;
    ASSERT_EQ(output.Create(&file), kOk);
    ASSERT_EQ(file->Append("new output"), kOk);
    ASSERT_EQ(file->Close(), kOk);
    ASSERT_EQ(output.PutInPlace(), kOk);
    EXPECT_EQ(Get(L"out.txt"), "new output");
    EXPECT_EQ(Get(L"victim.txt"), "the victim's bytes");
  }
  EXPECT_GE(planted, 1);
  ASSERT_TRUE(::CreateDirectoryW(WidePath(L"box").c_str(), nullptr));
  std::string temporary;
  std::unique_ptr<WritableFile> file;
  // CreateTemporary opens what stands at the name with backup semantics, which reaches folders;
  // IsRegularFile then refuses the folder, and likewise the NUL device.
  EXPECT_EQ(env_->CreateTemporary(Path(L"box"), &temporary, &file),
            kAccessDenied);
  EXPECT_EQ(env_->CreateTemporary("NUL", &temporary, &file), kAccessDenied);
  ASSERT_EQ(env_->CreateTemporary(Path(L"x.txt"), &temporary, &file), kOk);
  ASSERT_EQ(file->Close(), kOk);
  // ReplaceFile's first open finds a folder at the target and refuses before any rename.
  EXPECT_NE(env_->ReplaceFile(temporary, Path(L"box")), kOk);
  EXPECT_EQ(env_->RemoveName(temporary), kOk);
  // Only the folder, the output and the victim may remain; no temporary from either loop pass or
  // from x.txt is left.
  std::set<std::wstring> left;
  for (const auto& entry : fs::directory_iterator(dir_)) {
    left.insert(entry.path().filename().wstring());
  }
  EXPECT_EQ(left, (std::set<std::wstring>{L"box", L"out.txt", L"victim.txt"}));
}

// Temporaries of processes that are gone go when the next one is made in
// their folder; this process's own stay.
TEST_F(Win32EnvTest, StaleTemporariesOfProcessesThatAreGoneAreRemoved) {
  // Two temporaries' names, one per owner. The stale name's id must belong to no running process,
  // so RemoveStaleTemporaries, which CreateTemporary calls first, deletes it; the own name carries
  // this process's id and is skipped.
  const std::wstring stale = L".vellaro-4294967292-00000000000000ab.tmp";
  const std::wstring own = L".vellaro-" +
                           std::to_wstring(::GetCurrentProcessId()) +
                           L"-00000000000000cd.tmp";
  Put(stale, "part");
  Put(own, "part");
  std::string temporary;
  std::unique_ptr<WritableFile> file;
  ASSERT_EQ(env_->CreateTemporary(Path(L"out.txt"), &temporary, &file), kOk);
  EXPECT_FALSE(Exists(stale));
  EXPECT_TRUE(Exists(own));
  // Our temporary's handle shares reading only, so it is closed before RemoveName opens the file
  // for deletion.
  file.reset();
  EXPECT_EQ(env_->RemoveName(temporary), kOk);
}

TEST_F(Win32EnvTest, FileIdsSeeHardLinksAndFullPathsIgnoreCase) {
  Put(L"a.txt", "a");
  Put(L"b.txt", "b");
  // hard.txt becomes a second name of a.txt, so both give the same file id.
  ASSERT_TRUE(::CreateHardLinkW(WidePath(L"hard.txt").c_str(),
                                WidePath(L"a.txt").c_str(), nullptr));
  FileId a;
  FileId id;
  ASSERT_EQ(env_->GetFileId(Path(L"a.txt"), &a), kOk);
  ASSERT_EQ(env_->GetFileId(Path(L"hard.txt"), &id), kOk);
  EXPECT_EQ(id, a);
  // A different file, reached through a slash, "." and upper case, still has its own id.
  ASSERT_EQ(env_->GetFileId(AnsiFromWide(dir_) + "/./B.TXT", &id), kOk);
  EXPECT_NE(id, a);
  EXPECT_EQ(env_->GetFileId(Path(L"missing.txt"), &id), kFileNotFound);
  // FullPath resolves "x/.." and upper-cases the result, so both spellings of a file that does not
  // exist give the same text.
  EXPECT_EQ(env_->FullPath(AnsiFromWide(dir_) + "/x/../KQ/5.rtf"),
            env_->FullPath(Path(L"kq\\5.RTF")));
}

TEST_F(Win32EnvTest, CreatesOneFolderAtATime) {
  // A trailing backslash is accepted. A second creation meets ERROR_ALREADY_EXISTS, which maps to
  // kAccessDenied, and a missing parent gives kPathNotFound.
  EXPECT_EQ(env_->CreateFolder(Path(L"KQ\\")), kOk);
  EXPECT_TRUE(Exists(L"KQ"));
  EXPECT_EQ(env_->CreateFolder(Path(L"KQ")), kAccessDenied);
  EXPECT_EQ(env_->CreateFolder(Path(L"a\\b")), kPathNotFound);
}

TEST_F(Win32EnvTest, CurrentDirectoryInItsLongFormWithoutTrailingSeparator) {
  wchar_t short_form[MAX_PATH + 1];
  // The directory is set through its short (8.3) form; CurrentDirectory must return the long form,
  // as dir_ spells it.
  DWORD size = ::GetShortPathNameW(dir_.c_str(), short_form, MAX_PATH + 1);
  ASSERT_GT(size, 0u);
  ASSERT_TRUE(::SetCurrentDirectoryW(short_form));
  EXPECT_EQ(env_->CurrentDirectory(), AnsiFromWide(dir_));

  // The trailing backslash of the set directory is removed by WithoutTrailingSeparator.
  ASSERT_TRUE(::SetCurrentDirectoryW((dir_ + L"\\").c_str()));
  EXPECT_EQ(env_->CurrentDirectory(), AnsiFromWide(dir_));

  // A drive's root keeps its backslash.
  ASSERT_TRUE(::SetCurrentDirectoryW(L"C:\\"));
  EXPECT_EQ(env_->CurrentDirectory(), "C:\\");
}

TEST_F(Win32EnvTest, CommandTailIsTheCommandLineLessTheProgram) {
  // No box function is needed just to read the tail. The quoted program and the two blanks after
  // it are dropped; everything after is kept as written, including the trailing blanks, and é is
  // converted to the ANSI code page.
  auto env = NewWin32Env(
      L"\"C:\\Program Files\\Vellaro\\vellaro.exe\"  5 "
      L"MakeEMLFileSW('caf\u00e9.eml', \"3\")  ",
      nullptr);
  EXPECT_EQ(
      env->CommandTail(),
      "5 MakeEMLFileSW('" + AnsiFromWide(L"caf\u00e9") + ".eml', \"3\")  ");
}

TEST_F(Win32EnvTest, MessageBoxesShowTitleTextIconButtonsAndDefault) {
  struct Case {
    MessageBox box;
    unsigned type;
  };
  const std::string name = AnsiFromWide(L"GOODS\u00e9.db");
  const Case cases[] = {
      {{"Invalid File", "Error: (x) accessing " + name + ".",
        BoxIcon::kExclamation, BoxButtons::kOk, kAnswerOk},
       MB_OK | MB_ICONEXCLAMATION | MB_DEFBUTTON1},
      {{"Invalid Key", name + " key file is invalid.", BoxIcon::kQuestion,
        BoxButtons::kYesNo, kAnswerYes},
       MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON1},
      {{"Question", "No first", BoxIcon::kQuestion, BoxButtons::kYesNo,
        kAnswerNo},
       MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2},
  };
  for (const Case& c : cases) {
    boxes_.clear();
    env_->ShowMessageBox(c.box);
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].title, WideFromAnsi(c.box.title));
    EXPECT_EQ(boxes_[0].text, WideFromAnsi(c.box.text));
    // Only the buttons, icon and default are compared, because BoxType also adds the task-modal
    // and foreground bits.
    EXPECT_EQ(boxes_[0].type & kShownBits, c.type) << c.box.title;
  }
  // boxes_ was cleared before each case, so it now holds only the third case's box.
  EXPECT_EQ(boxes_[0].text, L"No first");
  // The second box is shown again; its text, é included, must come back through WideFromAnsi
  // unchanged.
  env_->ShowMessageBox(cases[1].box);
  EXPECT_EQ(boxes_.back().text, L"GOODS\u00e9.db key file is invalid.");
}

TEST_F(Win32EnvTest, AnswersAreTheButtonsAndABoxNotShownTakesTheDefault) {
  const MessageBox yes_first{"Q", "?", BoxIcon::kQuestion, BoxButtons::kYesNo,
                             kAnswerYes};
  const MessageBox no_first{"Q", "?", BoxIcon::kQuestion, BoxButtons::kYesNo,
                            kAnswerNo};
  const MessageBox ok{"W", "!", BoxIcon::kExclamation, BoxButtons::kOk,
                      kAnswerOk};
  struct Case {
    const MessageBox* box;
    int id;  // what MessageBoxW returned
    int answer;
  };
  // AnswerFor maps IDYES, IDNO and IDOK only for boxes that have those buttons. 0, -1 or a foreign
  // id, such as IDOK on a yes/no box, gives the box's default answer.
  const Case cases[] = {
      {&yes_first, IDYES, kAnswerYes},
      {&yes_first, IDNO, kAnswerNo},
      {&no_first, IDYES, kAnswerYes},
      {&ok, IDOK, kAnswerOk},
      // No box could be shown: the default, never a made-up answer.
      {&yes_first, -1, kAnswerYes},
      {&no_first, -1, kAnswerNo},
      {&no_first, 0, kAnswerNo},
      {&ok, 0, kAnswerOk},
      // A button the box does not have.
      {&no_first, IDOK, kAnswerNo},
      {&ok, IDCANCEL, kAnswerOk},
  };
  for (const Case& c : cases) {
    answers_ = {c.id};
    EXPECT_EQ(env_->ShowMessageBox(*c.box), c.answer)
        << "id " << c.id << ", default " << c.box->default_answer;
  }
}

TEST_F(Win32EnvTest, StopShowsTheFinalTextInAStopBoxAndReturns) {
  // ShowFinalBox returns after the box rather than ending the process, so its box can be
  // inspected.
  env_->ShowFinalBox("Disk Error");
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].title, L"Vellaro");
  EXPECT_EQ(boxes_[0].text, L"Disk Error");
  EXPECT_EQ(boxes_[0].type & kShownBits,
            unsigned{MB_OK | MB_ICONSTOP | MB_DEFBUTTON1});
}

// Under Wine without a display MessageBoxW returns at once without a box:
// the program must go on with the default. Elsewhere a real box would wait
// for someone, so the test does not run there.
TEST(Win32MessageBoxTest, WithoutADisplayTheDefaultIsTaken) {
  // ntdll exporting wine_get_version marks the process as running under Wine.
  HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
  bool wine = ntdll != nullptr &&
              ::GetProcAddress(ntdll, "wine_get_version") != nullptr;
  if (!wine || ::GetEnvironmentVariableW(L"DISPLAY", nullptr, 0) > 0 ||
      ::GetEnvironmentVariableW(L"WAYLAND_DISPLAY", nullptr, 0) > 0) {
    GTEST_SKIP() << "needs Wine without a display";
  }
  auto env = NewWin32Env(L"vellaro.exe", ShowWin32MessageBox);
  // With no display, MessageBoxW returns without a box, so each call yields its box's default:
  // yes, then no.
  EXPECT_EQ(env->ShowMessageBox({"Invalid Key", "Rebuild?", BoxIcon::kQuestion,
                                 BoxButtons::kYesNo, kAnswerYes}),
            kAnswerYes);
  EXPECT_EQ(env->ShowMessageBox({"Q", "No first", BoxIcon::kQuestion,
                                 BoxButtons::kYesNo, kAnswerNo}),
            kAnswerNo);
}

TEST_F(Win32EnvTest, RandomNumbersCoverTheRange) {
  std::set<std::int64_t> seen;
  // With 300 draws from 1..3, a value goes unseen with probability at most 3 × (2/3)^300, so all
  // three must appear.
  for (int i = 0; i < 300; ++i) {
    std::int64_t n = env_->RandomBetween(1, 3);
    ASSERT_GE(n, 1);
    ASSERT_LE(n, 3);
    seen.insert(n);
  }
  EXPECT_EQ(seen.size(), 3u);
  // The range holds about 3 × 10^8 values, so eleven equal draws would be a vanishing chance.
  std::int64_t first = env_->RandomBetween(1111111111, 1410065407);
  bool differs = false;
  for (int i = 0; i < 10; ++i) {
    std::int64_t n = env_->RandomBetween(1111111111, 1410065407);
    EXPECT_GE(n, 1111111111);
    EXPECT_LE(n, 1410065407);
    differs = differs || n != first;
  }
  EXPECT_TRUE(differs);
}

TEST_F(Win32EnvTest, KeyedFilesTakeTheirNamesFromTheCodePage) {
  // The keyed file's name is relative, so it lands in the test folder; TearDown restores the
  // directory.
  ASSERT_TRUE(::SetCurrentDirectoryW(dir_.c_str()));
  const RecordLayout layout{
      "goods",
      {{"cus_id", FieldType::kLong, 4}, {"goods", FieldType::kString, 20}},
      {{"by_id_goods", {"cus_id", "goods"}}}};
  const std::string name = AnsiFromWide(L"GOODS\u00e9");
  auto file = SqliteKeyedFileFactory(*env_)(name, layout);
  EXPECT_EQ(file->Name(), name + ".db");
  // Open before Create reports kFileNotFound; Create then makes the file, which is found under its
  // UTF-16 name.
  EXPECT_EQ(file->Open(Access::kReadWrite), kFileNotFound);
  ASSERT_EQ(file->Create(), kOk);
  EXPECT_TRUE(Exists(L"GOODS\u00e9.db"));

  // Another program writing the file keeps it locked.
  LockHolder lock(Utf8FromWide(WidePath(L"GOODS\u00e9.db")));
  // While the lock is held, a read-write Open reports kFileIsLocked; after Release, it succeeds.
  ASSERT_TRUE(lock.held());
  EXPECT_EQ(file->Open(Access::kReadWrite), kFileIsLocked);
  lock.Release();
  ASSERT_EQ(file->Open(Access::kReadWrite), kOk);
  std::int64_t bytes = 0;
  EXPECT_EQ(file->Size(&bytes), kOk);
  // Size must match what the file system reports for the same file.
  EXPECT_EQ(bytes, static_cast<std::int64_t>(
                       fs::file_size(WidePath(L"GOODS\u00e9.db"))));
  EXPECT_EQ(file->Close(), kOk);
}

}  // namespace
}  // namespace vellaro

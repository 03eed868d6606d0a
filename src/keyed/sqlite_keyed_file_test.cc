// The SQLite keyed-file driver against real database files in a temporary
// folder, changed behind its back the way other programs would.

#include "keyed/sqlite_keyed_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "testing/sqlite_fixture.h"
#include "testing/temp_folder.h"

namespace vellaro {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// The layout every test opens: table "goods" with a kLong field of width 4 and a kString field of
// width 20, and one key "by_id_goods" over both fields in that order; the insertion-order test
// expects RecordSize to be 24 for these widths.
RecordLayout GoodsLikeLayout() {
  return RecordLayout{
      "goods",
      {{"cus_id", FieldType::kLong, 4}, {"goods", FieldType::kString, 20}},
      {{"by_id_goods", {"cus_id", "goods"}}}};
}

// Matches the layout's column names and types but has no index and none of Create's NOT NULL or
// DEFAULT clauses, so Open passes CheckTable and stops at CheckKeys.
constexpr char kPlainTable[] =
    "CREATE TABLE goods (cus_id INTEGER, goods TEXT);";

// Uses the steady clock, so the lock tests' timings cannot be thrown off by a change to the wall
// clock.
double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Each test gets its own temporary folder and a closed file object; the other tests' files never
// share a path with it.
class SqliteKeyedFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // An empty folder path would put the database at "/GOODS.db", outside the temporary folder.
    ASSERT_FALSE(dir_.empty());
    path_ = dir_ + "/GOODS.db";
    // The name and the path differ on purpose: Name() must report the name given here, not the
    // full path.
    file_ = NewSqliteKeyedFile("GOODS.db", path_, GoodsLikeLayout());
  }
  // Dropping the object closes any open connection through the destructor before the fixture's
  // folder goes away.
  void TearDown() override { file_.reset(); }

  // Writes through a connection of its own, as another program would; the assert takes an empty
  // answer from ExecSql as success.
  void Sql(const std::string& sql) { ASSERT_EQ(ExecSql(path_, sql), ""); }

  // Only names are listed, so a test can check that no journal or other file is left beside the
  // database.
  std::vector<std::string> FilesInFolder() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_)) {
      names.push_back(entry.path().filename().string());
    }
    return names;
  }

  // Every record of the open file, read through a fresh view.
  std::vector<Record> ReadAll() {
    // SetRecordOrder resets any older view, and OpenView then prepares a new one, so each call
    // reads from the first record.
    std::vector<Record> records;
    EXPECT_EQ(file_->SetRecordOrder(), kOk);
    EXPECT_EQ(file_->OpenView(), kOk);
    Record record;
    Status code;
    while ((code = file_->Next(&record)) == kOk) records.push_back(record);
    // A read that stops with a failure instead of the end is reported here rather than passing as
    // a short list.
    EXPECT_EQ(code, kRecordNotAvailable);
    return records;
  }

  testing::TempFolder folder_{"vellaro_keyed"};
  // Declared after folder_, so the folder exists before its path is read.
  const std::string dir_ = folder_.path();
  std::string path_;
  std::unique_ptr<KeyedFile> file_;
};

// The factory the program uses: a name in the program's own form (a
// backslash separates levels) gets the default extension and reaches the
// file through the Env's native name.
TEST_F(SqliteKeyedFileTest, FactoryNamesFilesTheWayTheEnvDoes) {
  ASSERT_TRUE(fs::create_directory(dir_ + "/sub"));
  const KeyedFileFactory keyed_files =
      SqliteKeyedFileFactory(*NativeEnv(0, nullptr));
  // Backslashes are the program's level separator; the Env turns them into the native path, while
  // Name() keeps the program's form with ".db" added.
  std::unique_ptr<KeyedFile> file =
      keyed_files(dir_ + "\\sub\\GOODS", GoodsLikeLayout());
  EXPECT_EQ(file->Name(), dir_ + "\\sub\\GOODS.db");
  ASSERT_EQ(file->Create(), kOk);
  EXPECT_TRUE(fs::is_regular_file(dir_ + "/sub/GOODS.db"));
  // A name that already has an extension keeps it and gets no ".db".
  std::unique_ptr<KeyedFile> named =
      keyed_files(dir_ + "/sub/OTHER.dat", GoodsLikeLayout());
  EXPECT_EQ(named->Name(), dir_ + "/sub/OTHER.dat");
}

TEST_F(SqliteKeyedFileTest, CreatedFileOpensEmptyAndLeavesNothingBeside) {
  // Nothing at the path yet, so FileExists fails before any connection is tried.
  EXPECT_EQ(file_->Open(Access::kReadWrite), kFileNotFound);
  ASSERT_EQ(file_->Create(), kOk);
  ASSERT_EQ(file_->Open(Access::kReadWrite), kOk);
  EXPECT_EQ(file_->Name(), "GOODS.db");

  std::int64_t size = 0;
  ASSERT_EQ(file_->Size(&size), kOk);
  // Size asks SQLite's handle for the file's length, so it matches the bytes on disk.
  EXPECT_EQ(size, static_cast<std::int64_t>(fs::file_size(path_)));
  EXPECT_GT(size, 0);

  EXPECT_TRUE(ReadAll().empty());
  Record record;
  EXPECT_EQ(file_->Next(&record), kRecordNotAvailable);  // and stays there

  // The second Open fails before it touches the connection that is already open.
  EXPECT_EQ(file_->Open(Access::kReadWrite), kFileAlreadyOpen);
  EXPECT_EQ(file_->LastError().code, kFileAlreadyOpen);
  EXPECT_TRUE(ReadAll().empty()) << "a second open leaves the file open";
  EXPECT_EQ(file_->Close(), kOk);
  // After Close only the database remains: the rollback journal exists only during a write.
  EXPECT_EQ(FilesInFolder(), std::vector<std::string>{"GOODS.db"});
}

TEST_F(SqliteKeyedFileTest, ZeroByteFileCountsAsMissingAndCreateFillsIt) {
  // A file of zero bytes fails SQLITE_ACCESS_EXISTS, so Open calls it missing and Create writes
  // the schema into it.
  std::ofstream(path_).close();
  EXPECT_EQ(file_->Open(Access::kReadWrite), kFileNotFound);
  ASSERT_EQ(file_->Create(), kOk);
  EXPECT_EQ(file_->Open(Access::kReadWrite), kOk);
}

TEST_F(SqliteKeyedFileTest, CreateKeepsTheRecordsOfAnExistingFile) {
  ASSERT_EQ(file_->Create(), kOk);
  Sql("INSERT INTO goods VALUES (7, 'kept');");
  // Create uses IF NOT EXISTS for the table and indexes, so a second call leaves the row from the
  // other connection in place.
  ASSERT_EQ(file_->Create(), kOk);
  ASSERT_EQ(file_->Open(Access::kRead), kOk);
  EXPECT_EQ(ReadAll().size(), 1u);
}

TEST_F(SqliteKeyedFileTest, RecordsComeInInsertionOrderCutToTheirFields) {
  ASSERT_EQ(file_->Create(), kOk);
  std::string eacute = "\xC3\xA9";
  std::string ten_eacutes;
  for (int i = 0; i < 10; ++i) ten_eacutes += eacute;
  // The third text is "a" plus ten two-byte characters, 21 bytes; at width 20 the byte at index 20
  // is a continuation byte, so CutToWidth steps back to 19 and keeps "a" plus 18 bytes.
  Sql("INSERT INTO goods VALUES (3, 'third key, first in');"
      "INSERT INTO goods VALUES (-1, 'a description longer than twenty');"
      "INSERT INTO goods VALUES (2, 'a" +
      ten_eacutes + "');");
  ASSERT_EQ(file_->Open(Access::kReadWrite), kOk);

  std::vector<Record> records = ReadAll();
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[0], (Record{3, std::string("third key, first in")}));
  // Cut at exactly 20 bytes: "a description longer" is 20 ASCII bytes, so no character is split.
  EXPECT_EQ(records[1], (Record{-1, std::string("a description longer")}));
  // 21 bytes; the cut at 20 would split the last character.
  EXPECT_EQ(records[2],
            (Record{2, std::string("a").append(ten_eacutes, 0, 18)}));
  EXPECT_EQ(file_->RecordSize(), 24u);
}

TEST_F(SqliteKeyedFileTest, AddedRecordsFollowTheLastOneCutToTheirFields) {
  ASSERT_EQ(file_->Create(), kOk);
  Sql("INSERT INTO goods VALUES (7, 'there before');");
  ASSERT_EQ(file_->Open(Access::kReadWrite), kOk);
  // The apostrophe shows values reach SQLite as bound parameters, not spliced into SQL; the last
  // text is 21 bytes and cuts back to its 19 'x's.
  const Record added[] = {
      {2, std::string("it's quoted")},
      {-1, std::string("a description longer than twenty")},
      {1, std::string(19, 'x') + "\xC3\xA9"},  // a cut would split the last
  };
  EXPECT_EQ(file_->Add(added), kOk);
  // A batch with a record that does not fit the layout adds nothing.
  const Record wrong_count[] = {{8, std::string("fine")}, {1}};
  EXPECT_EQ(file_->Add(wrong_count), kInvalidRecordDeclaration);
  // A string where the layout has a kLong fails MatchesLayout just as a wrong count does.
  const Record wrong_kind[] = {{std::string("1"), std::string("two")}};
  EXPECT_EQ(file_->Add(wrong_kind), kInvalidRecordDeclaration);

  std::vector<Record> records = ReadAll();
  ASSERT_EQ(records.size(), 4u);
  EXPECT_EQ(records[0], (Record{7, std::string("there before")}));
  EXPECT_EQ(records[1], (Record{2, std::string("it's quoted")}));
  EXPECT_EQ(records[2], (Record{-1, std::string("a description longer")}));
  EXPECT_EQ(records[3], (Record{1, std::string(19, 'x')}));
  ASSERT_EQ(file_->Close(), kOk);

  ASSERT_EQ(file_->Open(Access::kRead), kOk);
  // The read-only connection refuses BEGIN IMMEDIATE with SQLITE_READONLY, which CodeFromSqlite
  // turns into kAccessDenied.
  EXPECT_EQ(file_->Add(added), kAccessDenied);
  ASSERT_EQ(file_->Close(), kOk);
  ASSERT_EQ(file_->Open(Access::kReadWrite), kOk);
  EXPECT_EQ(ReadAll().size(), 4u);
}

TEST_F(SqliteKeyedFileTest, TableThatDiffersFromTheLayoutIsInvalid) {
  // In order: the table is missing, it has too many or too few columns, a name differs, the order
  // differs, a type differs, it is a view, and it has no rowid, which only the failed prepare of
  // the ORDER BY rowid query detects.
  const char* const kSchemas[] = {
      "CREATE TABLE other (x);",
      "CREATE TABLE goods (cus_id INTEGER, goods TEXT, extra TEXT);",
      "CREATE TABLE goods (cus_id INTEGER);",
      "CREATE TABLE goods (id INTEGER, goods TEXT);",
      "CREATE TABLE goods (goods TEXT, cus_id INTEGER);",
      "CREATE TABLE goods (cus_id TEXT, goods TEXT);",
      "CREATE VIEW goods AS SELECT 1 AS cus_id, 'x' AS goods;",
      // One schema over two lines: the parentheses tell Clang that the
      // literals are joined on purpose.
      ("CREATE TABLE goods (cus_id INTEGER, goods TEXT, "
       "PRIMARY KEY (cus_id, goods)) WITHOUT ROWID;"),
  };
  for (const char* schema : kSchemas) {
    SCOPED_TRACE(schema);
    // Each schema starts from a new database, not on top of the one before.
    fs::remove(path_);
    Sql(schema);
    EXPECT_EQ(file_->Open(Access::kReadWrite), kInvalidRecordDeclaration);
    // BuildKeys runs CheckTable first, so it refuses the same tables without touching any index.
    EXPECT_EQ(file_->BuildKeys(), kInvalidRecordDeclaration);
  }
}

TEST_F(SqliteKeyedFileTest, NamesAndTypesCompareWithoutCase) {
  // Table, column and type names all compare without ASCII case, and the index is found by its
  // name in any case.
  Sql("CREATE TABLE GOODS (CUS_ID integer, Goods text);"
      "CREATE INDEX BY_ID_GOODS ON GOODS (Cus_Id, GOODS);");
  EXPECT_EQ(file_->Open(Access::kReadWrite), kOk);
}

TEST_F(SqliteKeyedFileTest, KeyThatDiffersIsRebuiltWithTheRecordsKept) {
  // Each fails CheckKeys: no index, wrong order, too few fields, unique, partial, descending,
  // another collation, an expression instead of a column, and an index under another name.
  const char* const kIndexes[] = {
      "",
      "CREATE INDEX by_id_goods ON goods (goods, cus_id);",
      "CREATE INDEX by_id_goods ON goods (cus_id);",
      "CREATE UNIQUE INDEX by_id_goods ON goods (cus_id, goods);",
      "CREATE INDEX by_id_goods ON goods (cus_id, goods) WHERE cus_id > 0;",
      "CREATE INDEX by_id_goods ON goods (cus_id DESC, goods);",
      "CREATE INDEX by_id_goods ON goods (cus_id, goods COLLATE NOCASE);",
      "CREATE INDEX by_id_goods ON goods (cus_id + 1, goods);",
      "CREATE INDEX other_key ON goods (cus_id, goods);",
  };
  for (const char* index : kIndexes) {
    SCOPED_TRACE(index);
    fs::remove(path_);
    Sql(std::string(kPlainTable) + "INSERT INTO goods VALUES (5, 'five');" +
        index);
    EXPECT_EQ(file_->Open(Access::kReadWrite), kKeyFileMustBeRebuilt);
    // BuildKeys drops the key's index by name and creates it again inside one transaction; the
    // table's rows are untouched.
    ASSERT_EQ(file_->BuildKeys(), kOk);
    ASSERT_EQ(file_->Open(Access::kReadWrite), kOk);
    EXPECT_EQ(ReadAll(), std::vector<Record>{(Record{5, std::string("five")})});
    ASSERT_EQ(file_->Close(), kOk);
    EXPECT_EQ(FilesInFolder(), std::vector<std::string>{"GOODS.db"});
  }
}

TEST_F(SqliteKeyedFileTest, FileThatIsNotADatabaseIsInvalid) {
  // 4096 bytes that are not a database make SQLite report SQLITE_NOTADB, which Open, BuildKeys and
  // Create all pass on as kInvalidDataFile.
  std::ofstream(path_) << std::string(4096, 'x');
  EXPECT_EQ(file_->Open(Access::kReadWrite), kInvalidDataFile);
  EXPECT_EQ(file_->BuildKeys(), kInvalidDataFile);
  EXPECT_EQ(file_->Create(), kInvalidDataFile);
  EXPECT_EQ(fs::file_size(path_), 4096u) << "the file is left alone";
}

TEST_F(SqliteKeyedFileTest, DamagedRecordsFailTheReadAndKeepFailing) {
  ASSERT_EQ(file_->Create(), kOk);
  Sql("INSERT INTO goods VALUES (1, 'one');");
  CorruptPage(path_, 2);  // the record table's first page
  // Open still succeeds: its checks read the schema, and only stepping through the table reaches
  // the damaged page.
  ASSERT_EQ(file_->Open(Access::kReadWrite), kOk);
  ASSERT_EQ(file_->OpenView(), kOk);
  Record record;
  EXPECT_EQ(file_->Next(&record), kInvalidDataFile);
  // The second Next returns the stored outcome of the first instead of stepping a reset view from
  // the start again.
  EXPECT_EQ(file_->Next(&record), kInvalidDataFile);
}

TEST_F(SqliteKeyedFileTest, OtherFailuresCarrySqlitesOwnMessageAndCode) {
  // A table with the key's name means no index is found, so Open asks for a rebuild, and
  // BuildKeys' CREATE INDEX then collides with it and rolls back.
  Sql(std::string(kPlainTable) + "CREATE TABLE by_id_goods (x);");
  EXPECT_EQ(file_->Open(Access::kReadWrite), kKeyFileMustBeRebuilt);
  EXPECT_EQ(file_->BuildKeys(), kFileSystemError);
  EXPECT_EQ(file_->LastError().driver_text,
            "there is already a table named by_id_goods");
  // SQLITE_ERROR is not in the code table, so it becomes kFileSystemError; the driver code is the
  // primary result code, 1.
  EXPECT_EQ(file_->LastError().driver_code, "1");
  EXPECT_EQ(FilesInFolder(), std::vector<std::string>{"GOODS.db"});
}

TEST_F(SqliteKeyedFileTest, LockedFileIsReportedAtOnceUnlessRecoverWaits) {
  // Made by another program: the first open of a file this driver made
  // itself waits (see below).
  ASSERT_EQ(NewSqliteKeyedFile("GOODS.db", path_, GoodsLikeLayout())->Create(),
            kOk);
  LockHolder lock(path_);
  ASSERT_TRUE(lock.held());

  Clock::time_point start = Clock::now();
  // This object did not create the file and no Recover was sent, so the busy wait is zero and the
  // lock is reported at once.
  EXPECT_EQ(file_->Open(Access::kReadWrite), kFileIsLocked);
  EXPECT_LT(SecondsSince(start), 0.5);

  // The reply is the setting now in force; the next Open waits 1000 ms.
  EXPECT_EQ(file_->SendCommand("Recover=1"), "1");
  start = Clock::now();
  EXPECT_EQ(file_->Open(Access::kReadWrite), kFileIsLocked);
  EXPECT_GE(SecondsSince(start), 0.9);

  start = Clock::now();
  EXPECT_EQ(file_->Open(Access::kReadWrite), kFileIsLocked);
  EXPECT_LT(SecondsSince(start), 0.5) << "the command holds for one open";

  // The lock goes after 200 ms, well inside the five seconds, so the open succeeds as soon as it
  // is free.
  file_->SendCommand("Recover=5");
  std::thread releaser([&lock] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    lock.Release();
  });
  start = Clock::now();
  EXPECT_EQ(file_->Open(Access::kReadWrite), kOk);
  EXPECT_LT(SecondsSince(start), 4.0);
  releaser.join();
}

// Two programs that find the file missing at the same moment both create
// it; the one that finishes first must not fail its open because the other
// is still writing. So the first open after Create waits for a writer as
// long as Create does, and later opens do not.
TEST_F(SqliteKeyedFileTest, FirstOpenAfterCreateWaitsForAnotherCreator) {
  // Create marks the file as just created, so the first Open waits up to kWriteWaitMs, longer than
  // the 300 ms lock.
  ASSERT_EQ(file_->Create(), kOk);
  LockHolder lock(path_);
  ASSERT_TRUE(lock.held());
  std::thread releaser([&lock] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    lock.Release();
  });
  EXPECT_EQ(file_->Open(Access::kReadWrite), kOk);
  releaser.join();
  EXPECT_EQ(file_->Close(), kOk);

  LockHolder again(path_);
  ASSERT_TRUE(again.held());
  const Clock::time_point start = Clock::now();
  // The first Open cleared the mark, so this one reports the lock without waiting.
  EXPECT_EQ(file_->Open(Access::kReadWrite), kFileIsLocked);
  EXPECT_LT(SecondsSince(start), 0.5);
}

// Reading an open file waits out another program's momentary write lock
// (as a commit holds it) instead of failing the read.
TEST_F(SqliteKeyedFileTest, ReadsWaitForAMomentaryLock) {
  ASSERT_EQ(file_->Create(), kOk);
  Sql("INSERT INTO goods VALUES (7, 'Seven');");
  // After its checks Open sets the busy wait to kWriteWaitMs, which the view's step then uses.
  ASSERT_EQ(file_->Open(Access::kRead), kOk);
  ASSERT_EQ(file_->SetRecordOrder(), kOk);
  ASSERT_EQ(file_->OpenView(), kOk);
  LockHolder lock(path_);
  ASSERT_TRUE(lock.held());
  std::thread releaser([&lock] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    lock.Release();
  });
  Record record;
  EXPECT_EQ(file_->Next(&record), kOk);
  releaser.join();
  EXPECT_EQ(record, (Record{std::int32_t{7}, std::string("Seven")}));
}

TEST_F(SqliteKeyedFileTest, WriteProtectedFileOpensOnlyForReading) {
  // The superuser can write the file whatever its mode, so the check would not hold.
  if (::geteuid() == 0) GTEST_SKIP() << "permissions do not bind root";
  ASSERT_EQ(file_->Create(), kOk);
  ASSERT_EQ(::chmod(path_.c_str(), 0444), 0);
  // PathAccess reports the file not writable, so Open refuses before it connects; reading still
  // opens.
  EXPECT_EQ(file_->Open(Access::kReadWrite), kAccessDenied);
  EXPECT_EQ(file_->Open(Access::kRead), kOk);
}

TEST_F(SqliteKeyedFileTest, CommandsAnswerTheSettingInForce) {
  EXPECT_EQ(file_->SendCommand("Recover=10"), "10");
  // Spaces around the name and value are trimmed and the name compares without case.
  EXPECT_EQ(file_->SendCommand(" RECOVER = 3 "), "3");
  // A value that does not parse as a whole number leaves the setting as it was and answers it.
  EXPECT_EQ(file_->SendCommand("Recover=soon"), "3");
  // On a closed file ApplyQuickScan does nothing, so the setting is kept for the cache of a later
  // Open.
  EXPECT_EQ(file_->SendCommand("QUICKSCAN=on"), "on");
  EXPECT_EQ(file_->SendCommand("quickscan=OFF"), "off");
  // An unknown name and a command without '=' both answer an empty string.
  EXPECT_EQ(file_->SendCommand("Unknown=1"), "");
  EXPECT_EQ(file_->SendCommand("no equals sign"), "");
}

TEST_F(SqliteKeyedFileTest, ClosedFileRefusesFileOperations) {
  // Starts at 1 to show that Size sets the result to 0 even when it fails.
  std::int64_t size = 1;
  Record record;
  EXPECT_EQ(file_->Size(&size), kFileNotOpen);
  EXPECT_EQ(size, 0);
  EXPECT_EQ(file_->SetRecordOrder(), kFileNotOpen);
  EXPECT_EQ(file_->OpenView(), kFileNotOpen);
  // Without a view Next reports kFileNotOpen, the same code as without an open file.
  EXPECT_EQ(file_->Next(&record), kFileNotOpen);
  const Record one[] = {{1, std::string("one")}};
  EXPECT_EQ(file_->Add(one), kFileNotOpen);
  EXPECT_EQ(file_->Close(), kFileNotOpen);
}

}  // namespace
}  // namespace vellaro

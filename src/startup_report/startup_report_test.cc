// The start-up run over real Goods files (SQLite databases in a temporary
// folder), with the boxes answered and recorded by MemEnv and faults that
// no real file can produce injected in front of the driver.

#include "startup_report/startup_report.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "keyed/sqlite_keyed_file.h"
#include "startup_report/goods_report.h"
#include "testing/mem_env.h"
#include "testing/sqlite_fixture.h"

namespace vellaro {
namespace {

namespace fs = std::filesystem;

// A goods table with the Goods columns but no key, so opening it reports that the key must be
// rebuilt (kKeyFileMustBeRebuilt); its rows (1, "one") and (2, "two") are what a run prints once
// the key is rebuilt.
constexpr char kTableWithoutKey[] =
    "CREATE TABLE goods (cus_id INTEGER NOT NULL DEFAULT 0, "
    "goods TEXT NOT NULL DEFAULT '');"
    "INSERT INTO goods VALUES (1, 'one'), (2, 'two');";

// A run's world: the in-memory env whose keyed-file folder holds GOODS.db,
// the program's state, and what the report did.
struct Scene {
  std::string GoodsPath() { return env.keyed_file_folder() + "/GOODS.db"; }

  // A good Goods file with records 1..count ("Item 1" ...), added in that
  // order.
  void MakeGoods(int count) {
    // The file is created through the driver first so the table has the Goods layout and key; the
    // rows are then added with plain SQL.
    ASSERT_EQ(
        NewSqliteKeyedFile("GOODS.db", GoodsPath(), GoodsLayout())->Create(),
        kOk);
    // The recursive query counts i from 1 up to `count` and inserts one row per value:
    // MakeGoods(3) adds (1, "Item 1"), (2, "Item 2") and (3, "Item 3").
    Sql("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
        "WHERE i < " +
        std::to_string(count) +
        ") INSERT INTO goods SELECT i, 'Item ' || i FROM n;");
  }

  void Sql(const std::string& sql) { ASSERT_EQ(ExecSql(GoodsPath(), sql), ""); }

  // How the file opens as it is now, without repairs.
  Status OpenAsIs() {
    // A new driver object that does not go through the env, opened read-only, so no box is shown
    // and no repair is tried; tests use it to check what a run left on disk.
    return NewSqliteKeyedFile("GOODS.db", GoodsPath(), GoodsLayout())
        ->Open(Access::kRead);
  }

  std::vector<std::string> BoxTexts() const {
    std::vector<std::string> texts;
    for (const MessageBox& box : env.boxes()) texts.push_back(box.text);
    return texts;
  }

  // Tests expect this to be empty, so creating, rebuilding or reading Goods must leave no other
  // entry in the keyed-file folder.
  std::vector<std::string> FilesBesideGoods() {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(env.keyed_file_folder())) {
      std::string name = entry.path().filename().string();
      if (name != "GOODS.db") names.push_back(name);
    }
    return names;
  }

  StartupOutcome RunStartup() {
    return RunStartupReport(env, env.KeyedFiles(), state, &trace);
  }

  // MemEnv answers each box with a queued answer or else the box's default, and records the boxes,
  // stops and events the tests compare.
  MemEnv env;
  AppState state;
  StartupReportTrace trace;
};

class StartupReportTest : public ::testing::Test, protected Scene {};

TEST_F(StartupReportTest, MissingFileIsCreatedSilentlyAndNothingRead) {
  state.message_text = {"left over"};
  state.attachments = {"left over"};

  EXPECT_EQ(RunStartup(), StartupOutcome::kReady);
  EXPECT_TRUE(env.boxes().empty());
  EXPECT_TRUE(env.stops().empty());
  // The env's current directory "/w" followed by "\KQ\"; the folder itself is checked in its
  // "/w/KQ" form.
  EXPECT_EQ(state.work_folder, "/w\\KQ\\");
  EXPECT_TRUE(env.FolderExists("/w/KQ"));
  EXPECT_TRUE(state.message_text.empty());
  EXPECT_TRUE(state.attachments.empty());
  EXPECT_TRUE(fs::exists(GoodsPath()));
  EXPECT_FALSE(trace.report_opened);
  EXPECT_TRUE(trace.details_per_timer_event.empty());
  EXPECT_EQ(OpenAsIs(), kOk);
  EXPECT_TRUE(FilesBesideGoods().empty());
  EXPECT_EQ(env.events().back(), "Close: 0");

  // The next run finds the file it made.
  StartupReportTrace again;
  EXPECT_EQ(RunStartupReport(env, env.KeyedFiles(), state, &again),
            StartupOutcome::kReady);
  EXPECT_TRUE(env.boxes().empty());
  EXPECT_FALSE(again.report_opened);
}

TEST_F(StartupReportTest, RecordsArePrintedAThousandPerTimerEventInOrder) {
  MakeGoods(2500);
  EXPECT_EQ(RunStartup(), StartupOutcome::kReady);
  EXPECT_TRUE(env.boxes().empty());
  EXPECT_TRUE(trace.report_opened);
  // 2500 records at 1000 per timer event: two full batches, then 500 before ReadNext reaches the
  // end and the close is asked for.
  EXPECT_EQ(trace.details_per_timer_event, (std::vector<int>{1000, 1000, 500}));
  ASSERT_EQ(trace.printed.size(), 2500u);
  for (int i = 0; i < 2500; ++i) {
    ASSERT_EQ(trace.printed[static_cast<std::size_t>(i)],
              (GoodsRecord{i + 1, "Item " + std::to_string(i + 1)}));
  }
  // 2500 / 26 is 96 full pages with 4 details left over, so 97 pages are laid out.
  EXPECT_EQ(trace.pages, 97u);  // 26 details to a page
  EXPECT_TRUE(FilesBesideGoods().empty());
}

// A keyed file that passes every call on to `file`, and calls `on_command`
// before the first driver command reaches it.
class CommandHookFile final : public KeyedFile {
 public:
  CommandHookFile(std::unique_ptr<KeyedFile> file,
                  std::function<void()> on_command)
      : file_(std::move(file)), on_command_(std::move(on_command)) {}

  Status Open(Access access) override { return file_->Open(access); }
  Status Create() override { return file_->Create(); }
  std::string SendCommand(std::string_view command) override {
    // std::exchange empties on_command_ before the old function is called, so the hook runs once,
    // on the first command, and later commands just pass through.
    if (on_command_) std::exchange(on_command_, nullptr)();
    return file_->SendCommand(command);
  }
  Status BuildKeys() override { return file_->BuildKeys(); }
  std::string Name() const override { return file_->Name(); }
  Status Size(std::int64_t* bytes) override { return file_->Size(bytes); }
  Status Close() override { return file_->Close(); }
  Status SetRecordOrder() override { return file_->SetRecordOrder(); }
  Status OpenView() override { return file_->OpenView(); }
  Status Next(Record* record) override { return file_->Next(record); }
  void CloseView() override { file_->CloseView(); }
  Status Add(std::span<const Record> records) override {
    return file_->Add(records);
  }
  std::size_t RecordSize() const override { return file_->RecordSize(); }
  const ErrorState& LastError() const override { return file_->LastError(); }

 private:
  std::unique_ptr<KeyedFile> file_;
  std::function<void()> on_command_;
};

TEST_F(StartupReportTest, LockedFileIsOpenedAgainBeforeAnyWarning) {
  MakeGoods(3);
  LockHolder lock(GoodsPath());
  ASSERT_TRUE(lock.held());
  // The lock goes a moment after the run has found it and asked the driver
  // to wait ("Recover=10"), never before the first open.
  std::thread releaser;
  // The wrapped file comes from the env, so its events are still recorded; the hook's thread
  // releases the lock 300 ms after the first command.
  KeyedFileFactory keyed_files = [&](std::string_view name,
                                     const RecordLayout& layout) {
    return std::make_unique<CommandHookFile>(
        env.NewKeyedFile(name, layout), [&] {
          // The thread holds `lock` by reference; the join below ends it before `lock` leaves
          // scope.
          releaser = std::thread([&lock] {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            lock.Release();
          });
        });
  };
  StartupOutcome outcome = RunStartupReport(env, keyed_files, state, &trace);
  // A joinable thread shows the hook ran, so a command reached the driver; joining before the
  // checks keeps the thread from outliving `lock`.
  ASSERT_TRUE(releaser.joinable());
  releaser.join();

  EXPECT_EQ(outcome, StartupOutcome::kReady);
  EXPECT_TRUE(env.boxes().empty());
  ASSERT_GE(env.events().size(), 3u);
  EXPECT_EQ(
      std::vector<std::string>(env.events().begin(), env.events().begin() + 3),
      (std::vector<std::string>{"Open GOODS.db: 32", "Command Recover=10",
                                "Open GOODS.db: 0"}));
  EXPECT_EQ(trace.printed.size(), 3u);
}

TEST_F(StartupReportTest, FileStillLockedEndsWithDiskError) {
  MakeGoods(3);
  // The failure serves two opens, so the retry after "Recover=10" fails like the first; the File
  // Access Error box only informs, and the run then stops with "Disk Error".
  env.FailKeyedOp(KeyedOp::kOpen, ErrorState{kFileIsLocked, "", ""}, 2);
  EXPECT_EQ(RunStartup(), StartupOutcome::kStopped);
  EXPECT_EQ(env.events(),
            (std::vector<std::string>{
                "Open GOODS.db: 32", "Command Recover=10", "Open GOODS.db: 32",
                "Box: File Access Error", "Stop: Disk Error"}));
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{
                            "File (GOODS.db) could not be opened.  Error: File "
                            "Is Already Locked (32)."});
  EXPECT_EQ(env.boxes()[0].buttons, BoxButtons::kOk);
  // The work folder is made before Goods is opened, so it exists even after the stop.
  EXPECT_TRUE(env.FolderExists("/w/KQ"));
}

TEST_F(StartupReportTest, DroppedKeyIsRebuiltWhenTheUserSaysYes) {
  Sql(kTableWithoutKey);
  // No answer is queued, so MemEnv takes the box's default Yes and the key is rebuilt.
  EXPECT_EQ(RunStartup(), StartupOutcome::kReady);
  EXPECT_EQ(BoxTexts(),
            std::vector<std::string>{
                "GOODS.db key file is invalid.  Do you want to rebuild the "
                "key?"});
  EXPECT_EQ(env.boxes()[0].default_answer, kAnswerYes);
  EXPECT_TRUE(env.stops().empty());
  EXPECT_EQ(trace.printed, (std::vector<GoodsRecord>{{1, "one"}, {2, "two"}}));
  // Opening as-is now succeeds, so the rebuilt key is on disk, and the rebuild left no other file
  // beside Goods.
  EXPECT_EQ(OpenAsIs(), kOk);
  EXPECT_TRUE(FilesBesideGoods().empty());
}

TEST_F(StartupReportTest, DroppedKeyEndsTheProgramWhenTheUserSaysNo) {
  Sql(kTableWithoutKey);
  env.QueueAnswer(kAnswerNo);
  EXPECT_EQ(RunStartup(), StartupOutcome::kStopped);
  EXPECT_EQ(env.stops(), std::vector<std::string>{"Invalid Key!"});
  EXPECT_FALSE(trace.report_opened);
  EXPECT_EQ(OpenAsIs(), kKeyFileMustBeRebuilt);
}

// Files that no repair can open, and failures injected where no real file
// state causes them: the boxes shown, in order, and the final text.
TEST(StartupReportOpenTest, OpenFailuresShowTheirWarningsAndStop) {
  // `prepare` acts on a new Scene before the run; `texts` are all the boxes in order and `stop`
  // the one final text.
  struct Case {
    const char* name;
    void (*prepare)(Scene&);
    std::vector<std::string> texts;
    const char* stop;
  };
  const Case kCases[] = {
      {"record table of another layout",
       [](Scene& t) { t.Sql("CREATE TABLE goods (id INTEGER, name TEXT);"); },
       {"Error: (Invalid Record Declaration (47)) accessing GOODS.db.  Press "
        "OK to end this application."},
       "Invalid File!"},
      {"not a database",
       [](Scene& t) { std::ofstream(t.GoodsPath()) << std::string(5000, '#'); },
       {"File (GOODS.db) could not be opened.  Error: Invalid Data File "
        "(36)."},
       "Disk Error"},
      {"creating fails",
       [](Scene& t) {
         t.env.FailKeyedOp(KeyedOp::kCreate, ErrorState{kAccessDenied, "", ""});
       },
       {"Error: (Access Denied (5)) creating GOODS.db.  Press OK to end this "
        "application."},
       "File Creation Error!"},
      {"opening the created file fails",
       [](Scene& t) {
         // Failures queued for one operation are used in order: the first open reports a missing
         // file, so the run creates it, and the open of the created file then fails with the
         // driver's text and code.
         t.env.FailKeyedOp(KeyedOp::kOpen, ErrorState{kFileNotFound, "", ""});
         t.env.FailKeyedOp(KeyedOp::kOpen, ErrorState{kFileSystemError,
                                                      "disk I/O error", "10"});
       },
       {"Error: (disk I/O error (10)) opening created file:GOODS.db.  Press "
        "OK to end this application."},
       "File Creation Error!"},
      {"rebuilding the key fails",
       [](Scene& t) {
         t.Sql(kTableWithoutKey);
         // The keyless table leads to warning 2, whose default Yes starts the rebuild that fails
         // here.
         t.env.FailKeyedOp(KeyedOp::kBuildKeys,
                           ErrorState{kFileIsLocked, "", ""});
       },
       {"GOODS.db key file is invalid.  Do you want to rebuild the key?",
        "Error: (File Is Already Locked (32)) repairing key for GOODS.db.  "
        "Press OK to end this application."},
       "Error Rebuilding Key!"},
      {"the key is still wrong after its rebuild",
       [](Scene& t) {
         t.Sql(kTableWithoutKey);
         // Both opens fail with code 46: the first asks for a rebuild, and the open after the
         // rebuild fails again, which ends with the File Access Error box and the "Disk Error"
         // stop.
         t.env.FailKeyedOp(KeyedOp::kOpen,
                           ErrorState{kKeyFileMustBeRebuilt, "", ""}, 2);
       },
       {"GOODS.db key file is invalid.  Do you want to rebuild the key?",
        "File (GOODS.db) could not be opened.  Error: Key File Must Be "
        "Rebuilt (46)."},
       "Disk Error"},
  };
  for (const Case& c : kCases) {
    // Each case gets a new Scene, so boxes, stops, files and queued failures never carry into the
    // next; SCOPED_TRACE names the case in any failure.
    SCOPED_TRACE(c.name);
    Scene scene;
    c.prepare(scene);
    EXPECT_EQ(scene.RunStartup(), StartupOutcome::kStopped);
    EXPECT_EQ(scene.BoxTexts(), c.texts);
    EXPECT_EQ(scene.env.stops(), std::vector<std::string>{c.stop});
    EXPECT_FALSE(scene.trace.report_opened);
    EXPECT_TRUE(scene.env.FolderExists("/w/KQ"));
  }
}

TEST_F(StartupReportTest, FailedFirstReadIsReportedOnceAndNoReportOpens) {
  MakeGoods(1500);
  // The first read already fails with Invalid Data File (36), so no report is made; warning 35
  // only informs, and the run still ends kReady with no stop.
  CorruptPage(GoodsPath(), 2);  // the record table's first page
  EXPECT_EQ(RunStartup(), StartupOutcome::kReady);
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{
                            "Error: (Invalid Data File (36)) attempting to "
                            "access a record from the Goods file.  Returning "
                            "to previous window."});
  EXPECT_EQ(env.boxes()[0].title, "Record Retrieval Error");
  EXPECT_FALSE(trace.report_opened);
  EXPECT_TRUE(env.stops().empty());
}

TEST_F(StartupReportTest, DriverFailureOfAReadCarriesTheDriversText) {
  MakeGoods(5);
  // The first Next fails with kFileSystemError, so the box carries the driver's text and code
  // instead of the runtime's text.
  env.FailKeyedOp(KeyedOp::kNext,
                  ErrorState{kFileSystemError, "disk I/O error", "10"});
  EXPECT_EQ(RunStartup(), StartupOutcome::kReady);
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{
                            "Error: (disk I/O error (10)) attempting to access "
                            "a record from the Goods file.  Returning to "
                            "previous window."});
  EXPECT_FALSE(trace.report_opened);
}

TEST_F(StartupReportTest, ViewFailuresOnlyInform) {
  MakeGoods(5);
  env.FailKeyedOp(KeyedOp::kSetRecordOrder, ErrorState{kFileNotOpen, "", ""});
  EXPECT_EQ(RunStartup(), StartupOutcome::kReady);
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{
                            "Error: (File Not Open (37)) attempting to open "
                            "the current VIEW. Filter and Range Limits "
                            "ignored."});
  EXPECT_EQ(trace.printed.size(), 5u);

  // Without its view nothing can be read, and the read says so too.
  Scene no_view;
  no_view.MakeGoods(5);
  // OpenView fails with the driver's text; the first read then fails with File Not Open (37),
  // which gives warning 35 as a second box.
  no_view.env.FailKeyedOp(KeyedOp::kOpenView,
                          ErrorState{kFileSystemError, "out of memory", "7"});
  EXPECT_EQ(no_view.RunStartup(), StartupOutcome::kReady);
  EXPECT_EQ(no_view.BoxTexts(),
            (std::vector<std::string>{
                "Error: (out of memory (7)) attempting to open the current "
                "VIEW. Filter and Range Limits ignored.",
                "Error: (File Not Open (37)) attempting to access a record "
                "from the Goods file.  Returning to previous window."}));
  EXPECT_FALSE(no_view.trace.report_opened);
}

TEST(ProgressTest, PercentOfTheFileReadNeverDividesByZeroNorOverflows) {
  struct Case {
    std::int64_t read;
    std::int64_t size;
    int percent;
  };
  // 24 of 1000 truncates 2.4 to 2; reading past the size caps at 100; a size of 0 or below gives
  // 0; 3,000,000,000 of 4,000,000,000 gives 75, although read times 100 would not fit in 32 bits.
  const Case kCases[] = {
      {0, 1000, 0},      {24, 1000, 2},
      {999, 1000, 99},   {1000, 1000, 100},
      {5000, 1000, 100}, {24, 0, 0},
      {24, -1, 0},       {3'000'000'000LL, 4'000'000'000LL, 75},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(ProgressPercent(c.read, c.size), c.percent)
        << c.read << " of " << c.size;
  }
  // The number is right-aligned in three characters, so 7 gets two leading blanks and 100 none.
  EXPECT_EQ(PercentText(7), "  7% Completed");
  EXPECT_EQ(PercentText(100), "100% Completed");
}

}  // namespace
}  // namespace vellaro

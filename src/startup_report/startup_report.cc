#include "startup_report/startup_report.h"

#include <optional>
#include <string>

#include "encode/paths.h"
#include "report/hidden_window.h"
#include "report/report_engine.h"
#include "startup_report/goods_report.h"
#include "startup_report/warnings.h"

namespace vellaro {
namespace {

// Records printed per timer event.
constexpr int kBatchSize = 1000;

// The file name text of warning 35.
constexpr std::string_view kGoodsLabel = "Goods";

// One run of the report over Goods, driven by the hidden window's events.
class GoodsReportRun {
 public:
  GoodsReportRun(Env& env, KeyedFile& goods, StartupReportTrace* trace)
      : env_(env), goods_(goods), trace_(trace) {}

  // Prepares the window, reads every record into the report through the
  // window's events and closes the report unprinted. Goods must be open.
  void Run() {
    goods_.SendCommand("QUICKSCAN=on");
    window_.Run([this](WindowEvent event) { OnEvent(event); });
    goods_.SendCommand("QUICKSCAN=off");
    CloseReport();
  }

  // Ends the run after Goods is released: the view is closed.
  void Finish() { goods_.CloseView(); }

 private:
  void OnEvent(WindowEvent event) {
    switch (event) {
      case WindowEvent::kOpen:
        OnOpen();
        break;
      case WindowEvent::kTimer:
        OnTimer();
        break;
      case WindowEvent::kClose:
        break;
    }
  }

  // Starts reading in record order; opens the report when there is a first
  // record, and asks for the close otherwise.
  void OnOpen() {
    // Warning 36 only informs; reading goes on without the view's limits.
    if (!goods_.SetRecordOrder().ok()) WarnViewOpen();
    if (!goods_.OpenView().ok()) WarnViewOpen();
    if (!ReadNext()) {
      window_.RequestClose();
      return;
    }
    // Laid out only: the report is never printed, so no page is drawn.
    report_.emplace(GoodsReportDefinition(), nullptr, nullptr);
    if (trace_ != nullptr) trace_->report_opened = true;
  }

  // Prints up to one batch of details; at the end of the records asks for
  // the close.
  void OnTimer() {
    int printed = 0;
    while (printed < kBatchSize) {
      report_->PrintDetail(current_);
      ++printed;
      if (trace_ != nullptr) trace_->printed.push_back(ToGoodsRecord(current_));
      if (!ReadNext()) {
        window_.RequestClose();
        break;
      }
    }
    if (trace_ != nullptr) trace_->details_per_timer_event.push_back(printed);
  }

  // Reads the next record into current_. False at the end of the records,
  // and after a failed read, which warning 35 reports.
  bool ReadNext() {
    const Status read = goods_.Next(&current_);
    if (!read.ok()) {
      if (read != kRecordNotAvailable) {
        // Warning 35 only informs: it never stops and answers nothing.
        (void)ShowWarning(env_, kWarningRecordRetrieval, goods_.LastError(),
                          kGoodsLabel);
      }
      return false;
    }
    return true;
  }

  void WarnViewOpen() {
    // Warning 36 only informs: it never stops and answers nothing.
    (void)ShowWarning(env_, kWarningViewOpenError, goods_.LastError());
  }

  // Closes the report without the end-of-report step, so nothing is
  // printed.
  void CloseReport() {
    if (report_) {
      if (trace_ != nullptr) trace_->pages = report_->page_count();
      report_->Close();
    }
  }

  Env& env_;
  KeyedFile& goods_;
  StartupReportTrace* trace_;
  HiddenWindow window_;
  std::optional<Report> report_;
  Record current_;
};

}  // namespace

StartupOutcome RunStartupReport(Env& env, const KeyedFileFactory& keyed_files,
                                AppState& state, StartupReportTrace* trace) {
  state.work_folder = env.CurrentDirectory() + "\\KQ\\";
  MakeFolders(env, state.work_folder);
  state.attachments.clear();
  state.message_text.clear();

  GoodsFile goods(env, keyed_files);
  if (goods.Use() == OpenOutcome::kStopped) return StartupOutcome::kStopped;
  GoodsReportRun run(env, goods.file(), trace);
  run.Run();
  goods.Release();
  run.Finish();
  return StartupOutcome::kReady;
}

}  // namespace vellaro

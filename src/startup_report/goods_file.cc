/*
 * Opens the Goods keyed file, recovering from the failures it can and warning through Env about
 * the rest. OpenOrCreate retries a locked file once, creates a missing one and rebuilds keys when
 * the user consents. Whatever error remains ends with warning 30 and possibly a final box.
 * GoodsFile wraps one file in a use count, so only the first Use opens it and the last Release
 * closes it.
 */
#include "startup_report/goods_file.h"

#include "startup_report/warnings.h"

namespace vellaro {
namespace {

// How long a reopen waits for another program's lock to clear.
constexpr std::string_view kRecoverCommand = "Recover=10";

// The final text of the stop after warning 30.
constexpr std::string_view kDiskErrorText = "Disk Error";

// Shows `number` for the failure just reported by `file`.
WarningResult WarnAbout(Env& env, int number, const KeyedFile& file) {
  return ShowWarning(env, number, file.LastError(), file.Name());
}

OpenOutcome AfterFatalWarning(const WarningResult& warning) {
  // A warning that ended the program becomes kStopped. Otherwise the user has been told and the
  // file stays closed.
  return warning.stopped ? OpenOutcome::kStopped : OpenOutcome::kNotOpen;
}

// A missing file: create it and open the new file.
OpenOutcome CreateAndOpen(Env& env, KeyedFile& file, Access access) {
  if (!file.Create().ok()) {
    return AfterFatalWarning(WarnAbout(env, kWarningCreateError, file));
  }
  if (file.Open(access).ok()) return OpenOutcome::kOpen;
  return AfterFatalWarning(WarnAbout(env, kWarningCreatedOpenError, file));
}

}  // namespace

const RecordLayout& GoodsLayout() {
  // The layout is built once and never deleted, so the returned reference stays valid for any
  // later call.
  static const RecordLayout* const layout = new RecordLayout{
      "goods",
      {{"cus_id", FieldType::kLong, 4}, {"goods", FieldType::kString, 20}},
      {{"by_id_goods", {"cus_id", "goods"}}}};
  return *layout;
}

GoodsRecord ToGoodsRecord(const Record& record) {
  GoodsRecord goods;
  // A missing field or a value of another kind leaves the default, so a row holding NULLs reads as
  // cus_id 0 and empty goods.
  if (record.size() > 0) {
    if (const auto* id = std::get_if<std::int32_t>(&record[0])) {
      goods.cus_id = *id;
    }
  }
  if (record.size() > 1) {
    if (const auto* text = std::get_if<std::string>(&record[1])) {
      goods.goods = *text;
    }
  }
  return goods;
}

OpenOutcome OpenOrCreate(Env& env, KeyedFile& file, bool create_allowed,
                         Access access) {
  Status status = file.Open(access);
  if (status == kFileIsLocked) {
    file.SendCommand(kRecoverCommand);
    status = file.Open(access);
  }
  switch (status.code()) {
    case kOk:
    case kFileAlreadyOpen:
      return OpenOutcome::kOpen;
    case kFileNotFound:
      if (create_allowed) return CreateAndOpen(env, file, access);
      return AfterFatalWarning(WarnAbout(env, kWarningCreateError, file));
    case kInvalidRecordDeclaration:
      return AfterFatalWarning(WarnAbout(env, kWarningInvalidFile, file));
    case kKeyFileMustBeRebuilt:
      if (WarnAbout(env, kWarningInvalidKey, file).stopped) {
        return OpenOutcome::kStopped;
      }
      if (!file.BuildKeys().ok()) {
        return AfterFatalWarning(WarnAbout(env, kWarningKeyRebuildError, file));
      }
      // After the rebuild the file is opened again, and the result falls through to the checks
      // below, so a second failure still reaches warning 30.
      status = file.Open(access);
      break;
    default:
      break;
  }
  if (status.ok()) return OpenOutcome::kOpen;
  if (WarnAbout(env, kWarningFileAccessError, file).answer != 0) {
    env.ShowFinalBox(kDiskErrorText);
    return OpenOutcome::kStopped;
  }
  return OpenOutcome::kNotOpen;
}

GoodsFile::GoodsFile(Env& env, const KeyedFileFactory& keyed_files)
    : env_(env), file_(keyed_files(kGoodsFileName, GoodsLayout())) {}

OpenOutcome GoodsFile::Use() {
  OpenOutcome outcome = OpenOutcome::kOpen;
  // The count rises even when the open fails. A later Use does not try again, and the failed use
  // still needs its Release.
  if (use_count_ == 0) {
    outcome =
        OpenOrCreate(env_, *file_, /*create_allowed=*/true, Access::kReadWrite);
  }
  ++use_count_;
  return outcome;
}

void GoodsFile::Release() {
  // A close that fails loses nothing: the run only reads the file.
  if (use_count_ > 0 && --use_count_ == 0) (void)file_->Close();
}

}  // namespace vellaro

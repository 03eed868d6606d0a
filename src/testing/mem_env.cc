/*
 * Keeps an in-memory file system for tests: files are shared Nodes in a map keyed by normalised
 * path, folders are a set of normalised paths, and every public entry point takes the one
 * recursive mutex before touching them. Env calls normalise the path, then check injected open
 * errors, folder and parent existence, and the Node's reader, writer, hold and read-only flags.
 * The file objects they hand out keep a shared pointer to the Node and update those flags under
 * the same mutex. CreateTemporary and ReplaceFile form a write-then-rename pair that CopyFile
 * chains together. Keyed files wrap a real driver, take queued faults and record each call in the
 * event list.
 */
#include "testing/mem_env.h"

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <random>
#include <utility>

#include "base/text.h"
#include "keyed/sqlite_keyed_file.h"

namespace vellaro {

// Reads one Node from its start, keeping its own position; while it lives the Node's reader count
// stays raised, which makes CreateForWriting and DeleteFile answer kFileIsLocked.
class MemSequentialFile final : public SequentialFile {
 public:
  MemSequentialFile(MemEnv* env, std::shared_ptr<MemEnv::Node> node)
      : env_(env), node_(std::move(node)) {
    ++node_->readers;  // under the caller's lock
  }
  // Takes the mutex itself because a reader can be destroyed outside any MemEnv call, unlike the
  // constructor, which runs inside OpenForReading with the lock held.
  ~MemSequentialFile() override {
    std::lock_guard<std::recursive_mutex> lock(env_->mutex_);
    --node_->readers;
  }

  // Once the position reaches fail_reads_after the read fails and delivers nothing; before that it
  // is cut to the smallest of n, the read size limit and the bytes left before min(size,
  // fail_reads_after). Example: 10 bytes, fail after 4, n 3: the reads give 3, then 1, then
  // kFileSystemError. At the end of the data a read returns kOk with *got 0.
  Status Read(char* scratch, std::size_t n, std::size_t* got) override {
    std::lock_guard<std::recursive_mutex> lock(env_->mutex_);
    // Counted before any check, so failed reads and the final empty read count too.
    ++env_->read_calls_;
    *got = 0;
    if (pos_ >= node_->fail_reads_after) return kFileSystemError;
    std::uint64_t limit =
        std::min<std::uint64_t>(node_->data.size(), node_->fail_reads_after);
    std::uint64_t left = limit > pos_ ? limit - pos_ : 0;
    std::size_t take = static_cast<std::size_t>(
        std::min<std::uint64_t>(std::min(n, node_->read_size_limit), left));
    node_->data.copy(scratch, take, static_cast<std::size_t>(pos_));
    pos_ += take;
    *got = take;
    return kOk;
  }

 private:
  MemEnv* env_;
  std::shared_ptr<MemEnv::Node> node_;
  std::uint64_t pos_ = 0;
};

// Appends to one Node handed out by CreateForWriting or CreateTemporary; the Node's writer flag
// stays set until Close, locking out readers, other writers and deletion. After Close every Append
// and Truncate answers kFileNotOpen.
class MemWritableFile final : public WritableFile {
 public:
  MemWritableFile(MemEnv* env, std::shared_ptr<MemEnv::Node> node)
      : env_(env), node_(std::move(node)) {
    node_->writer = true;  // under the caller's lock
  }
  // Closing here clears the writer flag even when the caller drops the file without Close, so the
  // path does not stay locked.
  ~MemWritableFile() override {
    // Closing in memory cannot fail.
    (void)Close();
  }

  Status Append(std::string_view data) override {
    std::lock_guard<std::recursive_mutex> lock(env_->mutex_);
    ++env_->append_calls_;
    if (!open_) return kFileNotOpen;
    // The capacity counts the data of every file the map names, this one included, and a write
    // that would pass it writes nothing at all. Example: capacity 10 with 8 used: an append of 3
    // fails, one of 2 fits exactly.
    if (env_->UsedBytes() + data.size() > env_->capacity_) {
      return kFileSystemError;
    }
    node_->data.append(data);
    return kOk;
  }

  // Only shortens: a size at or past the current length leaves the data as it is.
  Status Truncate(std::uint64_t size) override {
    std::lock_guard<std::recursive_mutex> lock(env_->mutex_);
    if (!open_) return kFileNotOpen;
    if (size < node_->data.size()) node_->data.resize(size);
    return kOk;
  }

  Status Close() override {
    std::lock_guard<std::recursive_mutex> lock(env_->mutex_);
    // Guarded by open_ so that a second Close of this file, including the one in the destructor,
    // cannot clear the flag of a later writer on the same Node.
    if (open_) node_->writer = false;
    open_ = false;
    return kOk;
  }

 private:
  MemEnv* env_;
  std::shared_ptr<MemEnv::Node> node_;
  bool open_ = true;
};

// A keyed file of the MemEnv: the real driver, with injected faults in
// front of it and every call written to the MemEnv's events.
class MemKeyedFile final : public KeyedFile {
 public:
  MemKeyedFile(MemEnv* env, std::unique_ptr<KeyedFile> file)
      : env_(env), file_(std::move(file)) {}

  Status Open(Access access) override {
    return Call(KeyedOp::kOpen, "Open", [&] { return file_->Open(access); });
  }
  Status Create() override {
    return Call(KeyedOp::kCreate, "Create", [&] { return file_->Create(); });
  }
  // Commands pass no fault check and are logged before they run, without their result.
  std::string SendCommand(std::string_view command) override {
    env_->events_.push_back("Command " + std::string(command));
    return file_->SendCommand(command);
  }
  Status BuildKeys() override {
    return Call(KeyedOp::kBuildKeys, "BuildKeys",
                [&] { return file_->BuildKeys(); });
  }
  std::string Name() const override { return file_->Name(); }
  Status Size(std::int64_t* bytes) override {
    *bytes = 0;
    return Call(KeyedOp::kSize, "Size", [&] { return file_->Size(bytes); });
  }
  // Close is not a fault point and always reaches the driver; clearing injected_ makes LastError
  // report the driver's own state again.
  Status Close() override {
    injected_ = false;
    Status code = file_->Close();
    Log("Close", code.code());
    return code;
  }
  Status SetRecordOrder() override {
    return Call(KeyedOp::kSetRecordOrder, "SetRecordOrder",
                [&] { return file_->SetRecordOrder(); });
  }
  Status OpenView() override {
    return Call(KeyedOp::kOpenView, "OpenView",
                [&] { return file_->OpenView(); });
  }
  Status Next(Record* record) override {
    return Call(KeyedOp::kNext, "Next", [&] { return file_->Next(record); });
  }
  void CloseView() override { file_->CloseView(); }
  // Add is neither a fault point nor logged; it too drops any injected error from LastError.
  Status Add(std::span<const Record> records) override {
    injected_ = false;
    return file_->Add(records);
  }
  std::size_t RecordSize() const override { return file_->RecordSize(); }
  // After an injected fault, LastError gives the injected ErrorState until the next call through
  // Call, Close or Add.
  const ErrorState& LastError() const override {
    return injected_ ? injected_error_ : file_->LastError();
  }

 private:
  // Each call consumes at most one queued fault for its op; when one is taken the driver is not
  // called and the fault's code is the result. Every result is logged except a successful Next, so
  // walking a view adds events only when a Next fails.
  template <typename F>
  Status Call(KeyedOp op, const char* label, F&& call) {
    injected_ = env_->TakeKeyedFault(op, &injected_error_);
    Status code = injected_ ? Status(injected_error_.code) : call();
    if (op != KeyedOp::kNext || !code.ok()) Log(label, code.code());
    return code;
  }

  // Events read "<label>: <number>"; only Open adds the driver's file name, as in "Open DATA\T.db:
  // 0".
  void Log(const char* label, ErrorCode code) {
    std::string event = label;
    if (std::string_view(label) == "Open")
      event.append(" ").append(file_->Name());
    env_->events_.push_back(event + ": " + Decimal(ErrorNumber(code)));
  }

  MemEnv* env_;
  std::unique_ptr<KeyedFile> file_;
  bool injected_ = false;
  ErrorState injected_error_;
};

// The root exists from the start, so ParentExists holds for any path one level below it.
MemEnv::MemEnv() { folders_.insert("/"); }

// Only a folder made by keyed_file_folder is removed, never one given through
// set_keyed_file_folder; the error_code overload keeps a failed removal from throwing out of the
// destructor.
MemEnv::~MemEnv() {
  if (owns_keyed_folder_) {
    std::error_code ignored;
    std::filesystem::remove_all(keyed_folder_, ignored);
  }
}

// Made on first call: random names are tried under the system temporary folder until
// create_directory reports a new folder, since it returns false for one that already exists.
const std::string& MemEnv::keyed_file_folder() {
  if (keyed_folder_.empty()) {
    std::filesystem::path base = std::filesystem::temp_directory_path();
    std::random_device random;
    while (true) {
      std::filesystem::path folder =
          base / ("vellaro_memenv_" + Decimal(random()));
      if (std::filesystem::create_directory(folder)) {
        keyed_folder_ = folder.string();
        owns_keyed_folder_ = true;
        break;
      }
    }
  }
  return keyed_folder_;
}

// Setting a folder gives up ownership, even of one keyed_file_folder made earlier, so that one is
// then never removed.
void MemEnv::set_keyed_file_folder(std::string folder) {
  keyed_folder_ = std::move(folder);
  owns_keyed_folder_ = false;
}

void MemEnv::FailKeyedOp(KeyedOp op, ErrorState error, int times) {
  keyed_faults_.push_back(KeyedFault{op, std::move(error), times});
}

// Takes the first queued fault for op, in the order FailKeyedOp added them; each take lowers its
// count and the entry goes when the count reaches zero. Example: times 2 fails the next two calls
// of op and the third reaches the driver. Returning right after erase leaves the invalidated
// iterator unused.
bool MemEnv::TakeKeyedFault(KeyedOp op, ErrorState* error) {
  for (auto it = keyed_faults_.begin(); it != keyed_faults_.end(); ++it) {
    if (it->op != op) continue;
    *error = it->error;
    if (--it->times <= 0) keyed_faults_.erase(it);
    return true;
  }
  return false;
}

// Only the last level of the name, after any slash or backslash, picks the real file in
// keyed_file_folder, so "DATA\T" becomes <folder>/T.db, while the driver keeps "DATA\T.db" as its
// Name.
std::unique_ptr<KeyedFile> MemEnv::NewKeyedFile(std::string_view name,
                                                const RecordLayout& layout) {
  std::string full_name = WithDefaultExtension(name);
  std::size_t level = full_name.find_last_of("\\/");
  std::string last_level =
      level == std::string::npos ? full_name : full_name.substr(level + 1);
  std::string path = keyed_file_folder() + "/" + last_level;
  return std::make_unique<MemKeyedFile>(
      this, NewSqliteKeyedFile(full_name, path, layout));
}

// Turns backslashes into slashes, puts cwd_ before a relative path, then splits on '/' and
// rebuilds from the non-empty levels; "." is dropped and ".." pops the last level, never past the
// root. Example with cwd "/w": "a//b\..\c" becomes "/w/a//b/../c" and then "/w/a/c". No trailing
// slash survives, and an empty result is "/".
std::string MemEnv::Normalize(std::string_view path) const {
  std::string raw(path);
  for (char& c : raw) {
    if (c == '\\') c = '/';
  }
  if (raw.empty() || raw[0] != '/') raw = cwd_ + "/" + raw;
  // Collapse repeated separators and "." levels; resolve "..".
  std::vector<std::string> levels;
  std::size_t pos = 0;
  // pos runs up to size inclusive so the last level, with no slash after it, is still taken.
  while (pos <= raw.size()) {
    std::size_t next = raw.find('/', pos);
    if (next == std::string::npos) next = raw.size();
    std::string level = raw.substr(pos, next - pos);
    if (level == "..") {
      if (!levels.empty()) levels.pop_back();
    } else if (!level.empty() && level != ".") {
      levels.push_back(level);
    }
    pos = next + 1;
  }
  std::string normal;
  for (const std::string& level : levels) normal += "/" + level;
  return normal.empty() ? "/" : normal;
}

// Expects a normalised path; its parent is everything before the last slash, or "/" for a level
// right under the root.
bool MemEnv::ParentExists(const std::string& normal) const {
  std::size_t slash = normal.rfind('/');
  std::string parent = slash == 0 ? "/" : normal.substr(0, slash);
  return folders_.count(parent) != 0;
}

ErrorCode MemEnv::InjectedOpenError(const std::string& normal) const {
  auto it = open_errors_.find(normal);
  return it == open_errors_.end() ? kOk : it->second;
}

// Nodes no longer named in the map, such as one ReplaceFile displaced, are not counted.
std::uint64_t MemEnv::UsedBytes() const {
  std::uint64_t used = 0;
  for (const auto& [path, node] : files_) used += node->data.size();
  return used;
}

// Inserts every prefix that ends at a slash, and the whole path, so "/w/a/b" adds "/w", "/w/a" and
// "/w/a/b". Unlike CreateFolder it ignores injected errors and files of the same name.
void MemEnv::PutFolder(std::string_view path) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  std::string normal = Normalize(path);
  for (std::size_t pos = 1; pos <= normal.size(); ++pos) {
    if (pos == normal.size() || normal[pos] == '/') {
      folders_.insert(normal.substr(0, pos));
    }
  }
}

// Reuses an existing Node, so its id, flags and any open reader or writer stay with it and only
// the data is replaced; no lock or read-only flag is checked.
void MemEnv::PutFile(std::string_view path, std::string_view contents) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  std::string normal = Normalize(path);
  std::size_t slash = normal.rfind('/');
  if (slash > 0) PutFolder(normal.substr(0, slash));
  auto& node = files_[normal];
  if (!node) node = NewNode();
  node->data.assign(contents);
}

std::string MemEnv::FileContents(std::string_view path) const {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  auto it = files_.find(Normalize(path));
  return it == files_.end() ? std::string() : it->second->data;
}

bool MemEnv::FileExists(std::string_view path) const {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  return files_.count(Normalize(path)) != 0;
}

bool MemEnv::FolderExists(std::string_view path) const {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  return folders_.count(Normalize(path)) != 0;
}

std::vector<std::string> MemEnv::FilePaths() const {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  std::vector<std::string> paths;
  for (const auto& [path, node] : files_) paths.push_back(path);
  return paths;
}

void MemEnv::FailOpen(std::string_view path, ErrorCode code) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  open_errors_[Normalize(path)] = code;
}

// Faults set this way belong to the Node, not the path: they do nothing for a file not yet
// created, and they follow the Node if ReplaceFile moves it. FailOpen, by contrast, is kept by
// path.
void MemEnv::FailReadsAfter(std::string_view path, std::uint64_t bytes) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  auto it = files_.find(Normalize(path));
  if (it != files_.end()) it->second->fail_reads_after = bytes;
}

void MemEnv::LimitReadSize(std::string_view path, std::size_t bytes) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  auto it = files_.find(Normalize(path));
  if (it != files_.end()) {
    // A limit of 0 would make every read return nothing, which the read loops here and in CopyFile
    // take as the end, so it is raised to 1.
    it->second->read_size_limit = std::max<std::size_t>(1, bytes);
  }
}

void MemEnv::HoldForWriting(std::string_view path, bool held) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  auto it = files_.find(Normalize(path));
  if (it != files_.end()) it->second->held_elsewhere = held;
}

void MemEnv::SetReadOnly(std::string_view path, bool read_only) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  auto it = files_.find(Normalize(path));
  if (it != files_.end()) it->second->read_only = read_only;
}

// An injected open error wins over everything; then a missing path is told apart as a folder
// (kAccessDenied), a missing file in an existing folder (kFileNotFound) or a missing folder
// (kPathNotFound); last, a Node being written here or held elsewhere answers kFileIsLocked.
// Read-only files open normally, and any number of readers may share a Node.
Status MemEnv::OpenForReading(std::string_view path,
                              std::unique_ptr<SequentialFile>* file) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  std::string normal = Normalize(path);
  if (ErrorCode code = InjectedOpenError(normal); code != kOk) {
    return Status(code, path);
  }
  auto it = files_.find(normal);
  if (it == files_.end()) {
    if (folders_.count(normal) != 0) return Status(kAccessDenied, path);
    return Status(ParentExists(normal) ? kFileNotFound : kPathNotFound, path);
  }
  const Node& node = *it->second;
  if (node.writer || node.held_elsewhere) return Status(kFileIsLocked, path);
  *file = std::make_unique<MemSequentialFile>(this, it->second);
  return kOk;
}

// The map entry is made before the read-only and lock checks, and for a new path those pass
// because a fresh Node has no flags set. The data is cleared only after every check has passed, so
// a refused open leaves an existing file whole.
Status MemEnv::CreateForWriting(std::string_view path,
                                std::unique_ptr<WritableFile>* file) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  std::string normal = Normalize(path);
  if (ErrorCode code = InjectedOpenError(normal); code != kOk) {
    return Status(code, path);
  }
  if (folders_.count(normal) != 0) return Status(kAccessDenied, path);
  if (!ParentExists(normal)) return Status(kPathNotFound, path);
  auto& node = files_[normal];
  if (!node) node = NewNode();
  if (node->read_only) return Status(kAccessDenied, path);
  if (node->writer || node->readers > 0 || node->held_elsewhere) {
    return Status(kFileIsLocked, path);
  }
  node->data.clear();
  *file = std::make_unique<MemWritableFile>(this, node);
  return kOk;
}

// Same lookup errors as OpenForReading, without injected open errors; a file with any reader,
// writer or outside hold is refused.
Status MemEnv::DeleteFile(std::string_view path) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  std::string normal = Normalize(path);
  auto it = files_.find(normal);
  if (it == files_.end()) {
    if (folders_.count(normal) != 0) return Status(kAccessDenied, path);
    return Status(ParentExists(normal) ? kFileNotFound : kPathNotFound, path);
  }
  const Node& node = *it->second;
  if (node.read_only) return Status(kAccessDenied, path);
  if (node.writer || node.readers > 0 || node.held_elsewhere) {
    return Status(kFileIsLocked, path);
  }
  files_.erase(it);
  return kOk;
}

// Copies into a temporary beside the target and then renames it, so the target keeps its old
// contents unless the whole copy succeeds. The source is opened first, so a missing or locked
// source is reported before the same-path check. Reads go in 64 KiB blocks and stop at the first
// failure or empty read; a failed read, append or rename erases the temporary.
Status MemEnv::CopyFile(std::string_view from, std::string_view to) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  std::unique_ptr<SequentialFile> source;
  Status status = OpenForReading(from, &source);
  if (!status.ok()) return status;
  if (Normalize(from) == Normalize(to)) return Status(kAccessDenied, to);
  std::string temporary;
  std::unique_ptr<WritableFile> target;
  status = CreateTemporary(to, &temporary, &target);
  if (!status.ok()) return status;
  std::string block(64 * 1024, '\0');
  while (true) {
    std::size_t got = 0;
    status = source->Read(block.data(), block.size(), &got);
    if (!status.ok() || got == 0) break;
    status = target->Append(std::string_view(block.data(), got));
    if (!status.ok()) break;
  }
  // Closing in memory cannot fail.
  (void)target->Close();
  target.reset();
  if (status.ok()) status = ReplaceFile(temporary, to);
  if (!status.ok()) files_.erase(Normalize(temporary));
  return std::move(status).WithPath(to);
}

// Names the temporary "<folder><prefix><process id>-<counter><suffix>" in the target's own folder,
// after removing stale temporaries of other ids there; the counter never repeats within a MemEnv,
// so each call gets a fresh Node. The target itself is neither touched nor locked. The empty and
// trailing-separator checks look at the raw path because Normalize removes a trailing slash.
Status MemEnv::CreateTemporary(std::string_view path, std::string* temporary,
                               std::unique_ptr<WritableFile>* file) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  const std::string normal = Normalize(path);
  if (ErrorCode code = InjectedOpenError(normal); code != kOk) {
    return Status(code, path);
  }
  if (folders_.count(normal) != 0 || path.empty() || path.back() == '/' ||
      path.back() == '\\') {
    return Status(kAccessDenied, path);
  }
  if (!ParentExists(normal)) return Status(kPathNotFound, path);
  if (auto it = files_.find(normal);
      it != files_.end() && it->second->read_only) {
    return Status(kAccessDenied, path);
  }
  // Keeps the trailing slash: "/w/to" gives "/w/".
  const std::string folder = normal.substr(0, normal.rfind('/') + 1);
  RemoveStaleTemporaries(folder);
  std::string name = folder + std::string(kTemporaryPrefix) +
                     Decimal(process_id_) + "-" +
                     Decimal(static_cast<long long>(next_temporary_++)) +
                     std::string(kTemporarySuffix);
  auto& node = files_[name];
  node = NewNode();
  *temporary = name;
  *file = std::make_unique<MemWritableFile>(this, node);
  return kOk;
}

// Only a missing source, a folder at the target or a read-only target is refused; injected open
// errors and the reader, writer and hold flags on either Node are not checked.
Status MemEnv::ReplaceFile(std::string_view from, std::string_view to) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  const std::string source = Normalize(from);
  const std::string target = Normalize(to);
  auto it = files_.find(source);
  if (it == files_.end()) return Status(kFileNotFound, from);
  if (folders_.count(target) != 0) return Status(kAccessDenied, to);
  if (auto old = files_.find(target);
      old != files_.end() && old->second->read_only) {
    return Status(kAccessDenied, to);
  }
  // Holders of the old file keep their Node; the name takes the new one.
  std::shared_ptr<Node> node = it->second;
  files_.erase(it);
  files_[target] = std::move(node);
  return kOk;
}

// Unlike DeleteFile, a reader, writer or outside hold does not stop the removal; their file
// objects keep the Node alive after the name is gone.
Status MemEnv::RemoveName(std::string_view path) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  const std::string normal = Normalize(path);
  auto it = files_.find(normal);
  if (it == files_.end()) {
    if (folders_.count(normal) != 0) return Status(kAccessDenied, path);
    return Status(ParentExists(normal) ? kFileNotFound : kPathNotFound, path);
  }
  if (it->second->read_only) return Status(kAccessDenied, path);
  files_.erase(it);
  return kOk;
}

// Walks the sorted map from the first name beginning "<folder>/<prefix>" and stops at the first
// that doesn't. A name goes only if it lies directly in that folder, ends with the suffix, carries
// another process id and is not open for writing. Example with id 4242: another id's temporary
// goes, while "<prefix>4242-3<suffix>" stays.
void MemEnv::RemoveStaleTemporaries(std::string_view folder) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  std::string prefix = Normalize(folder);
  // Normalize drops a trailing slash except on the root, so one is added back.
  if (prefix.back() != '/') prefix += '/';
  const std::string own =
      prefix + std::string(kTemporaryPrefix) + Decimal(process_id_) + "-";
  prefix += kTemporaryPrefix;
  for (auto it = files_.lower_bound(prefix);
       it != files_.end() && it->first.starts_with(prefix);) {
    const bool stale =
        it->first.find('/', prefix.size()) == std::string::npos &&
        it->first.ends_with(kTemporarySuffix) && !it->first.starts_with(own) &&
        !it->second->writer;
    // erase returns the following iterator, which keeps the walk valid.
    it = stale ? files_.erase(it) : std::next(it);
  }
}

// Files get {0, Node id}, so the id follows the Node through ReplaceFile and survives a rewrite by
// PutFile or CreateForWriting; folders get {1, hash of the path}.
Status MemEnv::GetFileId(std::string_view path, FileId* id) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  const std::string normal = Normalize(path);
  auto it = files_.find(normal);
  if (it == files_.end()) {
    if (folders_.count(normal) != 0) {
      // Folders have no Node: their path stands for them.
      *id = FileId{1, std::hash<std::string>{}(normal)};
      return kOk;
    }
    return Status(ParentExists(normal) ? kFileNotFound : kPathNotFound, path);
  }
  *id = FileId{0, it->second->id};
  return kOk;
}

std::shared_ptr<MemEnv::Node> MemEnv::NewNode() {
  auto node = std::make_shared<Node>();
  node->id = next_id_++;
  return node;
}

// Creates one level only: the parent must already exist, and a folder or file already at the path
// answers kAccessDenied.
Status MemEnv::CreateFolder(std::string_view path) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  std::string normal = Normalize(path);
  if (ErrorCode code = InjectedOpenError(normal); code != kOk) {
    return Status(code, path);
  }
  if (folders_.count(normal) != 0 || files_.count(normal) != 0) {
    return Status(kAccessDenied, path);
  }
  if (!ParentExists(normal)) return Status(kPathNotFound, path);
  folders_.insert(normal);
  return kOk;
}

// A queued value outside the range is clamped: 50 queued for 1 to 10 gives 10.
std::int64_t MemEnv::RandomBetween(std::int64_t low, std::int64_t high) {
  if (randoms_.empty()) return low;
  std::int64_t value = randoms_.front();
  randoms_.pop_front();
  return std::clamp(value, low, high);
}

// Every box is recorded and logged, whatever answers it; a queued answer is returned as it is,
// even one the box's buttons do not offer.
int MemEnv::ShowMessageBox(const MessageBox& box) {
  boxes_.push_back(box);
  events_.push_back("Box: " + box.title);
  if (answers_.empty()) return box.default_answer;
  int answer = answers_.front();
  answers_.pop_front();
  return answer;
}

// Records the final text in stops and events, then returns to the caller.
void MemEnv::ShowFinalBox(std::string_view final_text) {
  stops_.emplace_back(final_text);
  events_.push_back("Stop: " + std::string(final_text));
}

}  // namespace vellaro

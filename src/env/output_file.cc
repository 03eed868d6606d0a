#include "env/output_file.h"

namespace vellaro {

Status OutputFile::Create(std::unique_ptr<WritableFile>* file) {
  Discard();
  return env_.CreateTemporary(path_, &temporary_, file);
}

Status OutputFile::PutInPlace() {
  if (temporary_.empty()) return Status(kFileNotOpen, path_);
  Status replaced = env_.ReplaceFile(temporary_, path_);
  if (replaced.ok()) {
    temporary_.clear();
  } else {
    Discard();
  }
  return replaced;
}

void OutputFile::Discard() {
  if (temporary_.empty()) return;
  // A temporary that cannot be removed now is removed by a later run.
  (void)env_.RemoveName(temporary_);
  temporary_.clear();
}

}  // namespace vellaro

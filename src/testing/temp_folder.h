// Real folders and files for the tests that need the operating system's
// own file system (the POSIX backend, the SQLite driver, the renderer's
// tools, hostile-environment tests).

#ifndef VELLARO_TESTING_TEMP_FOLDER_H_
#define VELLARO_TESTING_TEMP_FOLDER_H_

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <string_view>
#include <system_error>

namespace vellaro::testing {

// TempFolder: a new, empty folder under the system's temporary folder,
// removed with everything in it when the object goes. Its name starts with
// `prefix` and is never one that exists; path() is empty only when no
// folder could be made (a test should assert on it).
class TempFolder {
 public:
  explicit TempFolder(std::string_view prefix = "vellaro_test") {
    std::error_code error;
    const std::filesystem::path base =
        std::filesystem::temp_directory_path(error);
    if (error) return;
    std::random_device seed;
    std::mt19937_64 next(seed());
    for (int attempt = 0; attempt < 100; ++attempt) {
      const std::filesystem::path candidate =
          base /
          (std::string(prefix) + "_" + std::to_string(next() % 1000000000));
      // create_directory says false when the name exists: try another.
      if (std::filesystem::create_directory(candidate, error)) {
        path_ = candidate.string();
        return;
      }
    }
  }
  ~TempFolder() {
    std::error_code ignored;  // a folder a test made unremovable stays
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  // The folder's path, without a trailing separator.
  const std::string& path() const { return path_; }
  // The path of `name` inside the folder.
  std::string Path(std::string_view name) const {
    return path_ + "/" + std::string(name);
  }

 private:
  std::string path_;
};

// Writes `data` to the file at `path`, replacing what it held.
inline void PutFile(const std::string& path, std::string_view data) {
  std::ofstream(path, std::ios::binary)
      .write(data.data(), static_cast<std::streamsize>(data.size()));
}

// The bytes of the file at `path`; empty when it cannot be read.
inline std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in),
                     std::istreambuf_iterator<char>());
}

}  // namespace vellaro::testing

#endif  // VELLARO_TESTING_TEMP_FOLDER_H_

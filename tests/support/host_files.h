// SPDX-License-Identifier: MIT
// Host files for the tests: a fresh host folder for one test, removed afterwards, and whole
// files written and read with their modification time.
#pragma once

#include <stdlib.h>
#include <sys/stat.h>
#include <utime.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>

namespace platform::testing {

class TempFolder {
 public:
  // `name` marks the folder: quelm-NAME-XXXXXX in the host's temporary folder.
  explicit TempFolder(std::string_view name = "test") {
    std::string pattern =
        (std::filesystem::temp_directory_path() / ("quelm-" + std::string(name) + "-XXXXXX"))
            .string();
    if (mkdtemp(pattern.data()) == nullptr) std::abort();  // no temporary folder to work in
    path_ = pattern;
  }
  ~TempFolder() {
    std::error_code error;
    std::filesystem::remove_all(path_, error);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// Writes the file whole, making its folders; with `unix_time`, the file's modification time.
inline void WriteHostFile(const std::filesystem::path& file, const std::string& bytes,
                          std::optional<std::int64_t> unix_time = std::nullopt) {
  std::filesystem::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << bytes;
  if (!unix_time) return;
  const struct utimbuf times { static_cast<time_t>(*unix_time), static_cast<time_t>(*unix_time) };
  ::utime(file.c_str(), &times);
}

inline std::string ReadHostFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The modification time of a host file or folder, in seconds since 1970.
inline std::int64_t HostFileTime(const std::filesystem::path& file) {
  struct stat info {};
  ::stat(file.c_str(), &info);
  return info.st_mtime;
}

}  // namespace platform::testing

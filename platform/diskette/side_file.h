// SPDX-License-Identifier: MIT
// The side files of a box. A new version of one of the box's files (an image, the drive's
// record, a diskette's diskette.ini) is written whole beside it and then renamed into place, so
// that another process never reads half of it. Each side file is named for its writer,
// FILE.new-PID-N, and the writer holds a lock on the side file itself (flock) from its making
// until it is renamed or removed. A writer that is killed leaves its side file behind, up to a
// whole image, but the lock goes with the process: an unlocked side file is a leftover, whatever
// process has the same PID since, and one still being written is locked.
#pragma once

#include <filesystem>
#include <functional>
#include <string_view>
#include <system_error>

#include "platform/core/outcome.h"

namespace platform::diskette {

class SideFile {
 public:
  // An empty side file beside `file`, made and locked; the refusal says why it could not be.
  static Outcome<SideFile> Beside(const std::filesystem::path& file);
  SideFile(SideFile&& other) noexcept;
  SideFile& operator=(SideFile&&) = delete;
  SideFile(const SideFile&) = delete;
  // Removed unless it was put in place.
  ~SideFile();

  const std::filesystem::path& path() const { return path_; }
  // Renamed over its file, then let go of; the rename's error when it failed (it stays a side
  // file then, removed at the end).
  std::error_code PutInPlace();

 private:
  SideFile(std::filesystem::path path, std::filesystem::path file, int fd)
      : path_(std::move(path)), file_(std::move(file)), fd_(fd) {}
  std::filesystem::path path_;
  std::filesystem::path file_;
  int fd_ = -1;  // holds the lock; -1 once put in place
};

// Removes from `folder` (not its sub-folders) each regular file NAME.new-PID-N that no writer
// holds any more, for the names `of(NAME)` takes. Nothing else in the folder is touched.
void RemoveLeftoverSideFiles(const std::filesystem::path& folder,
                             const std::function<bool(std::string_view name)>& of);

}  // namespace platform::diskette

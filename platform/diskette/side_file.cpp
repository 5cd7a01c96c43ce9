// SPDX-License-Identifier: MIT
#include "platform/diskette/side_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <string>
#include <utility>

namespace fs = std::filesystem;

namespace platform::diskette {
namespace {

constexpr std::string_view kSideMark = ".new-";

bool Digits(std::string_view text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

// NAME of a side file's name NAME.new-PID-N; "" for any other name.
std::string_view SideFileOf(std::string_view name) {
  const std::size_t mark = name.rfind(kSideMark);
  if (mark == std::string_view::npos || mark == 0) return {};
  const std::string_view writer = name.substr(mark + kSideMark.size());
  const std::size_t dash = writer.find('-');
  if (dash == std::string_view::npos || !Digits(writer.substr(0, dash)) ||
      !Digits(writer.substr(dash + 1)))
    return {};
  return name.substr(0, mark);
}

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Removes the regular file at `path` when no one holds its lock. The file is removed only if the
// name still leads to the one locked.
void RemoveUnlocked(const fs::path& path) {
  struct stat named;
  if (::lstat(path.c_str(), &named) != 0 || !S_ISREG(named.st_mode)) return;
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return;
  struct stat opened;
  if (::fstat(fd, &opened) == 0 && SameFile(named, opened) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
      ::lstat(path.c_str(), &named) == 0 && SameFile(named, opened))
    ::unlink(path.c_str());
  ::close(fd);
}

}  // namespace

Outcome<SideFile> SideFile::Beside(const fs::path& file) {
  static std::atomic<unsigned> made{0};
  for (;;) {
    fs::path path = file.string() + std::string(kSideMark) + std::to_string(::getpid()) + "-" +
                    std::to_string(++made);
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
      // Left by a process that had this PID before: the next name.
      if (errno == EEXIST) continue;
      return Refusal{"cannot write " + path.string() + ": " +
                     std::error_code(errno, std::generic_category()).message()};
    }
    int locked;
    while ((locked = ::flock(fd, LOCK_EX)) != 0 && errno == EINTR) {
    }
    // Where the host's file system takes no such lock, nothing can take it for a leftover
    // either: it is written unlocked.
    struct stat now;
    if (locked != 0 || (::fstat(fd, &now) == 0 && now.st_nlink > 0))
      return SideFile(std::move(path), file, fd);
    // A box opened between its making and its lock took it for a leftover and removed it.
    ::close(fd);
  }
}

SideFile::SideFile(SideFile&& other) noexcept
    : path_(std::move(other.path_)),
      file_(std::move(other.file_)),
      fd_(std::exchange(other.fd_, -1)) {}

SideFile::~SideFile() {
  if (fd_ < 0) return;
  ::unlink(path_.c_str());
  ::close(fd_);
}

std::error_code SideFile::PutInPlace() {
  std::error_code error;
  fs::rename(path_, file_, error);
  if (error) return error;
  ::close(std::exchange(fd_, -1));
  return {};
}

void RemoveLeftoverSideFiles(const fs::path& folder,
                             const std::function<bool(std::string_view name)>& of) {
  std::error_code error;
  for (const fs::directory_entry& item : fs::directory_iterator(folder, error)) {
    const std::string name = item.path().filename().string();
    const std::string_view file = SideFileOf(name);
    if (!file.empty() && of(file)) RemoveUnlocked(item.path());
  }
}

}  // namespace platform::diskette

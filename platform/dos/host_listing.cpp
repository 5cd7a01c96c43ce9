// SPDX-License-Identifier: MIT
#include "platform/dos/host_listing.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

namespace fs = std::filesystem;

namespace platform::dos {
namespace {

// A link counts as what it leads to, and only when that lies inside the drive.
std::optional<bool> KindOf(const fs::path& path, bool link, bool folder, const fs::path& confine) {
  if (!link) return folder;
  if (!StaysInside(path, confine)) return std::nullopt;
  std::error_code error;
  return fs::is_directory(path, error);
}

}  // namespace

bool StaysInside(const fs::path& path, const fs::path& confine) {
  std::error_code error;
  const fs::path real = fs::canonical(path, error);
  if (error) return false;
  auto [end, ignored] = std::mismatch(confine.begin(), confine.end(), real.begin(), real.end());
  return end == confine.end();
}

std::vector<ListedName> ListHostFolder(int dir_fd, const fs::path& dir, const fs::path& confine) {
  DIR* stream = ::fdopendir(dir_fd);
  if (!stream) {
    const int error = errno;
    ::close(dir_fd);
    throw fs::filesystem_error("cannot list", dir, std::error_code(error, std::generic_category()));
  }
  std::vector<ListedName> listed;
  while (const dirent* item = ::readdir(stream)) {
    const std::string name = item->d_name;
    if (name == "." || name == "..") continue;
    unsigned char type = item->d_type;
    if (type == DT_UNKNOWN) {
      struct stat info {};
      if (::fstatat(dir_fd, item->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
      type = S_ISLNK(info.st_mode) ? DT_LNK : S_ISDIR(info.st_mode) ? DT_DIR : DT_REG;
    }
    if (const auto folder = KindOf(dir / name, type == DT_LNK, type == DT_DIR, confine))
      listed.push_back({name, *folder});
  }
  ::closedir(stream);
  return listed;
}

std::optional<bool> KindInside(const fs::path& dir, std::string_view host,
                               const fs::path& confine) {
  const fs::path path = dir / host;
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) return std::nullopt;
  return KindOf(path, S_ISLNK(info.st_mode), S_ISDIR(info.st_mode), confine);
}

}  // namespace platform::dos

// SPDX-License-Identifier: MIT
#include "platform/dos/host_listing.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace fs = std::filesystem;

namespace platform::dos {
namespace {

// `path` is `place` or lies below it.
bool Within(std::string_view path, std::string_view place) {
  return path.size() >= place.size() && path.compare(0, place.size(), place) == 0 &&
         (path.size() == place.size() || path[place.size()] == '/' || place == "/");
}

// A link is a file of its own, wherever it leads (out of the drive, nowhere), but for one into a
// hidden place: through it the machine's own files would show.
std::optional<bool> KindOf(const fs::path& path, bool link, bool folder,
                           const HiddenPlaces& hidden) {
  if (hidden.Hides(path.native())) return std::nullopt;
  if (!link) return folder;
  std::error_code error;
  const fs::path real = fs::canonical(path, error);
  if (!error && hidden.Hides(real.native())) return std::nullopt;
  return false;
}

}  // namespace

HiddenPlaces::HiddenPlaces(std::vector<std::string> hidden, std::vector<std::string> drive_folders)
    : hidden_(std::move(hidden)), drive_folders_(std::move(drive_folders)) {}

// The nearest of the places that holds `path` decides: a hidden one hides it, but for the way
// down to a drive's folder inside it.
bool HiddenPlaces::Hides(std::string_view path) const {
  std::size_t nearest = 0;
  bool hides = false;
  for (const std::string& place : hidden_) {
    if (Within(path, place) && place.size() >= nearest) {
      nearest = place.size();
      hides = true;
    }
  }
  if (!hides) return false;
  for (const std::string& folder : drive_folders_) {
    if (Within(path, folder) && folder.size() > nearest) return false;
    if (Within(folder, path) && folder.size() > path.size() && path.size() >= nearest) return false;
  }
  return true;
}

std::vector<ListedName> ListHostFolder(int dir_fd, const fs::path& dir,
                                       const HiddenPlaces& hidden) {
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
    if (const auto folder = KindOf(dir / name, type == DT_LNK, type == DT_DIR, hidden))
      listed.push_back({name, *folder});
  }
  ::closedir(stream);
  return listed;
}

std::optional<bool> KindInside(const fs::path& dir, std::string_view host,
                               const HiddenPlaces& hidden) {
  const fs::path path = dir / host;
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) return std::nullopt;
  return KindOf(path, S_ISLNK(info.st_mode), S_ISDIR(info.st_mode), hidden);
}

}  // namespace platform::dos

// SPDX-License-Identifier: MIT
// A host folder's entries as a drive may show them: each with its kind, and none whose link
// leads outside the drive's folder. The names these give are indexed by DirIndex.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::dos {

struct ListedName {
  std::string host;  // the host name (UTF-8)
  bool directory = false;
};

// Lists the open folder `dir_fd` (taken over and closed), which is `dir`; entries whose link
// leads outside `confine` (a canonical folder) are left out. Throws
// std::filesystem::filesystem_error when it cannot be read.
std::vector<ListedName> ListHostFolder(int dir_fd, const std::filesystem::path& dir,
                                       const std::filesystem::path& confine);
// What the entry `host` of `dir` is now: a folder (true) or a file (false); nothing when it is
// gone, or is a link that leads outside `confine`.
std::optional<bool> KindInside(const std::filesystem::path& dir, std::string_view host,
                               const std::filesystem::path& confine);
// True when `path` (which exists) leads to a place inside the canonical folder `confine`.
bool StaysInside(const std::filesystem::path& path, const std::filesystem::path& confine);

}  // namespace platform::dos

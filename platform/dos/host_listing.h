// SPDX-License-Identifier: MIT
// A host folder's entries as a drive may show them: each with its kind, none in the machine's
// own places. A symbolic link is an entry of its own, shown as a file whatever it leads to and
// never followed, but for one into a hidden place, which stays hidden. The names these give are
// indexed by DirIndex.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::dos {

// The host places a drive never shows, lists or writes: the machine's own folder and the files
// its drives are kept in (a box, an image), whichever drive's folder holds them. A drive's
// folder inside one of them stays data, and so does the way down to it. Canonical paths.
class HiddenPlaces {
 public:
  HiddenPlaces() = default;
  HiddenPlaces(std::vector<std::string> hidden, std::vector<std::string> drive_folders);

  bool Hides(std::string_view path) const;

 private:
  std::vector<std::string> hidden_;
  std::vector<std::string> drive_folders_;
};

struct ListedName {
  std::string host;  // the host name (UTF-8)
  bool directory = false;
};

// Lists the open folder `dir_fd` (taken over and closed), which is `dir`; the entries `hidden`
// hides, or a link leads into, are left out. Throws std::filesystem::filesystem_error when it
// cannot be read.
std::vector<ListedName> ListHostFolder(int dir_fd, const std::filesystem::path& dir,
                                       const HiddenPlaces& hidden);
// What the entry `host` of `dir` is now: a folder (true) or a file or link (false); nothing
// when it is gone, hidden, or a link into a hidden place.
std::optional<bool> KindInside(const std::filesystem::path& dir, std::string_view host,
                               const HiddenPlaces& hidden);

}  // namespace platform::dos

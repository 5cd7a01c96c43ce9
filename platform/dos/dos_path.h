// SPDX-License-Identifier: MIT
// A DOS path taken apart: its drive and its directory names from the root, with "." and ".."
// worked out ("..", at the root, stays there).
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::dos {

struct DosPath {
  char drive = 'C';
  std::vector<std::string> parts;  // from the root; empty for the root itself
};

// `current_directory(letter)` gives a drive's current directory as Dos::CurrentDirectory does.
// Throws DosError 15 for a bad drive letter, 3 for a name made of dots only.
DosPath ParseDosPath(std::string_view path, char current_drive,
                     const std::function<std::string(char)>& current_directory);

std::vector<std::string> SplitDirectory(std::string_view directory);
std::string JoinParts(const std::vector<std::string>& parts);
// `name` inside `folder` as DOS reads it: "C:" and "C:\" are followed by the name itself ("C:X"
// is X in C:'s current directory), any other folder by a backslash; an empty folder gives the
// name alone.
std::string InFolder(std::string_view folder, std::string_view name);

}  // namespace platform::dos

// SPDX-License-Identifier: MIT
// What an extraction left on the host and what a listing names, for comparing the archiver
// with the lhasa tool.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "tests/platform/programs/archiver/machine_fixture.h"

namespace platform::programs {

// Every file under a host folder: relative path, then size, a hash of the bytes and the
// modification time.
using Tree = std::map<std::string, std::tuple<std::size_t, std::size_t, std::int64_t>>;
inline Tree HostTree(const fs::path& root) {
  Tree tree;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (entry.is_regular_file()) {
      const std::string bytes = ArchiverMachine::Read(entry.path());
      tree[fs::relative(entry.path(), root).string()] = {
          bytes.size(), std::hash<std::string>{}(bytes), ArchiverMachine::UnixTime(entry.path())};
    }
  }
  return tree;
}

// What the lhasa tool extracts from an archive, as the reference for names, bytes and times.
inline Tree LhasaTree(const fs::path& archive) {
  const fs::path into = archive.parent_path() / "lhasa.out";
  fs::remove_all(into);
  fs::create_directories(into);
  ArchiverMachine::Host("cd '" + into.string() + "' && lhasa x '" + archive.string() + "'");
  Tree tree = HostTree(into);
  fs::remove_all(into);
  return tree;
}

// The listing's "+" lines: the name in columns 3 to 14, as the restore reads it, and the
// stored path at the end of the line.
inline std::vector<std::pair<std::string, std::string>> Listed(const std::string& listing) {
  std::vector<std::pair<std::string, std::string>> members;
  std::size_t at = 0;
  while (at < listing.size()) {
    std::size_t end = listing.find('\n', at);
    if (end == std::string::npos) end = listing.size();
    std::string line = listing.substr(at, end - at);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty() && line[0] == '+')
      members.emplace_back(line.substr(2, 12), line.substr(line.rfind("  ") + 2));
    at = end + 1;
  }
  return members;
}

}  // namespace platform::programs

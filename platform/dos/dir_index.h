// The DOS view of one host directory: every entry with its long name and its 8.3 name (an
// alias NAME~N.EXT for a long name), looked up by either name case-insensitively in constant
// time, and kept up to date in place as entries come and go: a name once given keeps its alias.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace platform::dos {

struct IndexEntry {
  std::string host;        // the host name (UTF-8)
  std::string long_name;   // the same in CP437 ('_' for characters CP437 lacks)
  std::string short_name;  // the 8.3 name DOS shows, upper-case
  bool directory = false;
};

class DirIndex {
 public:
  // Lists the open folder `dir_fd` (taken over and closed), which is `dir`; entries whose
  // link leads outside `confine` (a canonical folder) are left out. Throws
  // std::filesystem::filesystem_error when it cannot be read.
  DirIndex(int dir_fd, const std::filesystem::path& dir, const std::filesystem::path& confine);
  // Of a listing made elsewhere (a FAT folder's, in its directory order): each entry's host
  // name and kind given. It keeps that order; entries added later come last.
  explicit DirIndex(std::vector<IndexEntry> listed);
  DirIndex(const DirIndex&) = delete;
  DirIndex& operator=(const DirIndex&) = delete;

  // In host-name order for a host folder, the order of DOS listings; else as listed.
  std::vector<IndexEntry> Entries();
  // By long or short name, any case; by exact host name.
  const IndexEntry* Find(std::string_view dos_name);
  const IndexEntry* FindHost(const std::string& host);

  // An entry that appeared (or was replaced) under `host`. Where its kind is not known (any
  // entry but a folder), it is looked at when first asked for: a link that leads outside is
  // left out then.
  void Added(const std::string& host, bool known_folder);
  void Removed(const std::string& host);

 private:
  IndexEntry& Insert(const std::string& host, bool directory);
  void Name();
  void Place(IndexEntry& entry);
  void GiveShortName(IndexEntry& entry);
  void GiveAlias(IndexEntry& entry);
  // Looks at an entry whose kind is not known yet; false when it is left out.
  bool Settle(std::string host);

  std::filesystem::path dir_;
  std::filesystem::path confine_;
  std::map<std::string, IndexEntry> entries_;  // by host name
  // For a listing made elsewhere: its order, by place.
  bool own_order_ = false;
  std::map<std::uint64_t, IndexEntry*> in_order_;
  std::unordered_map<const IndexEntry*, std::uint64_t> place_;
  std::unordered_map<std::string, IndexEntry*> by_short_;
  std::unordered_multimap<std::string, IndexEntry*> by_long_;  // upper-case
  std::unordered_map<std::string, int> last_alias_;            // by alias base
  std::unordered_set<std::string> unsettled_;                  // host names
};

// True when `path` (which exists) leads to a place inside the canonical folder `confine`.
bool StaysInside(const std::filesystem::path& path, const std::filesystem::path& confine);

}  // namespace platform::dos

// The DOS view of one host directory: every entry with its long name and its 8.3 name (an
// alias NAME~N.EXT for a long name), looked up by either name case-insensitively in constant
// time. Indexes are cached per directory and rebuilt when the directory changes.
#pragma once

#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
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
  // Lists `dir`; entries whose link leads outside `confine` (a canonical folder) are left out.
  DirIndex(const std::filesystem::path& dir, const std::filesystem::path& confine);
  // Of a listing made elsewhere (a FAT folder's, in its directory order): each entry's host
  // name and kind given.
  explicit DirIndex(std::vector<IndexEntry> listed);
  // In host-name order for a host folder, the order of DOS listings.
  const std::vector<IndexEntry>& entries() const { return entries_; }
  // By long or short name, any case.
  const IndexEntry* Find(std::string_view dos_name) const;
  std::filesystem::file_time_type stamp() const { return stamp_; }

 private:
  void Name();
  std::vector<IndexEntry> entries_;
  std::unordered_map<std::string, std::size_t> by_name_;
  std::filesystem::file_time_type stamp_{};
};

class IndexCache {
 public:
  // The index of `dir` as it stands now; throws std::filesystem::filesystem_error when it
  // cannot be read. Without `reuse` it is always read anew.
  std::shared_ptr<const DirIndex> Get(const std::filesystem::path& dir,
                                      const std::filesystem::path& confine, bool reuse = true);
  // Forget `dir` after a change made here (the folder's time may not have moved).
  void Invalidate(const std::filesystem::path& dir);

 private:
  std::mutex mutex_;
  std::unordered_map<std::string, std::shared_ptr<const DirIndex>> cache_;
};

// True when `path` (which exists) leads to a place inside the canonical folder `confine`.
bool StaysInside(const std::filesystem::path& path, const std::filesystem::path& confine);

}  // namespace platform::dos

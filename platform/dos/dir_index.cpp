#include "platform/dos/dir_index.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

#include "platform/core/cp437.h"
#include "platform/dos/names.h"

namespace fs = std::filesystem;

namespace platform::dos {
namespace {

std::string ToCp437(const std::string& host) {
  if (auto text = cp437::FromUtf8(host)) return *text;
  std::string out;
  for (unsigned char c : host)
    if (c < 0x80)
      out += static_cast<char>(c);
    else if ((c & 0xC0) != 0x80)
      out += '_';
  return out;
}

enum class Kind { kFile, kFolder, kLeftOut };

// A link counts as what it leads to, and only when that lies inside the drive.
Kind KindOf(const fs::path& path, bool link, bool folder, const fs::path& confine) {
  if (!link) return folder ? Kind::kFolder : Kind::kFile;
  if (!StaysInside(path, confine)) return Kind::kLeftOut;
  std::error_code error;
  return fs::is_directory(path, error) ? Kind::kFolder : Kind::kFile;
}

}  // namespace

bool StaysInside(const fs::path& path, const fs::path& confine) {
  std::error_code error;
  const fs::path real = fs::canonical(path, error);
  if (error) return false;
  auto [end, ignored] = std::mismatch(confine.begin(), confine.end(), real.begin(), real.end());
  return end == confine.end();
}

DirIndex::DirIndex(int dir_fd, const fs::path& dir, const fs::path& confine)
    : dir_(dir), confine_(confine) {
  DIR* stream = ::fdopendir(dir_fd);
  if (!stream) {
    const int error = errno;
    ::close(dir_fd);
    throw fs::filesystem_error("cannot list", dir, std::error_code(error, std::generic_category()));
  }
  while (const dirent* item = ::readdir(stream)) {
    const std::string name = item->d_name;
    if (name == "." || name == "..") continue;
    unsigned char type = item->d_type;
    if (type == DT_UNKNOWN) {
      struct stat info {};
      if (::fstatat(dir_fd, item->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
      type = S_ISLNK(info.st_mode) ? DT_LNK : S_ISDIR(info.st_mode) ? DT_DIR : DT_REG;
    }
    const Kind kind = KindOf(dir / name, type == DT_LNK, type == DT_DIR, confine);
    if (kind == Kind::kLeftOut) continue;
    IndexEntry& entry = entries_[name];
    entry.host = name;
    entry.long_name = ToCp437(name);
    entry.directory = kind == Kind::kFolder;
  }
  ::closedir(stream);
  Name();
}

DirIndex::DirIndex(std::vector<IndexEntry> listed) : own_order_(true) {
  for (IndexEntry& item : listed) {
    auto [it, fresh] = entries_.try_emplace(item.host);
    if (!fresh) continue;
    it->second.host = item.host;
    it->second.long_name = ToCp437(item.host);
    it->second.directory = item.directory;
    Place(it->second);
  }
  Name();
}

void DirIndex::Place(IndexEntry& entry) {
  if (!own_order_) return;
  const std::uint64_t place = in_order_.empty() ? 0 : in_order_.rbegin()->first + 1;
  in_order_.emplace(place, &entry);
  place_.emplace(&entry, place);
}

// Short names in the order of the listing: 8.3 names first, so that an alias never takes a
// name a file really has.
void DirIndex::Name() {
  std::vector<IndexEntry*> listed;
  if (own_order_)
    for (auto& [place, entry] : in_order_) listed.push_back(entry);
  else
    for (auto& [host, entry] : entries_) listed.push_back(&entry);
  std::vector<IndexEntry*> long_ones;
  for (IndexEntry* entry : listed) {
    const std::string upper = UpperCase(entry->long_name);
    by_long_.emplace(upper, entry);
    if (IsShortName(entry->long_name) && by_short_.emplace(upper, entry).second)
      entry->short_name = upper;
    else
      long_ones.push_back(entry);
  }
  for (IndexEntry* entry : long_ones) GiveAlias(*entry);
}

std::vector<IndexEntry> DirIndex::Entries() {
  while (!unsettled_.empty()) Settle(*unsettled_.begin());
  std::vector<IndexEntry> out;
  out.reserve(entries_.size());
  if (own_order_)
    for (const auto& [place, entry] : in_order_) out.push_back(*entry);
  else
    for (const auto& [host, entry] : entries_) out.push_back(entry);
  return out;
}

const IndexEntry* DirIndex::Find(std::string_view dos_name) {
  const std::string upper = UpperCase(dos_name);
  const IndexEntry* found = nullptr;
  if (auto it = by_short_.find(upper); it != by_short_.end()) {
    found = it->second;
  } else {
    // Host names that differ only in case: the first in host order, as a listing shows it.
    auto [first, last] = by_long_.equal_range(upper);
    for (; first != last; ++first)
      if (!found || first->second->host < found->host) found = first->second;
  }
  if (!found || !unsettled_.count(found->host)) return found;
  return Settle(found->host) ? Find(dos_name) : nullptr;
}

const IndexEntry* DirIndex::FindHost(const std::string& host) {
  auto it = entries_.find(host);
  if (it == entries_.end()) return nullptr;
  if (unsettled_.count(host) && !Settle(host)) return nullptr;
  return &it->second;
}

void DirIndex::Added(const std::string& host, bool known_folder) {
  Insert(host, known_folder);
  if (known_folder)
    unsettled_.erase(host);
  else
    unsettled_.insert(host);
}

void DirIndex::Removed(const std::string& host) {
  auto it = entries_.find(host);
  if (it == entries_.end()) return;
  IndexEntry* entry = &it->second;
  if (auto short_it = by_short_.find(entry->short_name);
      short_it != by_short_.end() && short_it->second == entry)
    by_short_.erase(short_it);
  auto [first, last] = by_long_.equal_range(UpperCase(entry->long_name));
  for (; first != last; ++first)
    if (first->second == entry) {
      by_long_.erase(first);
      break;
    }
  unsettled_.erase(host);
  if (auto place = place_.find(entry); place != place_.end()) {
    in_order_.erase(place->second);
    place_.erase(place);
  }
  entries_.erase(it);
}

IndexEntry& DirIndex::Insert(const std::string& host, bool directory) {
  auto [it, fresh] = entries_.try_emplace(host);
  IndexEntry& entry = it->second;
  entry.directory = directory;
  if (!fresh) return entry;
  entry.host = host;
  entry.long_name = ToCp437(host);
  Place(entry);
  by_long_.emplace(UpperCase(entry.long_name), &entry);
  GiveShortName(entry);
  return entry;
}

// A name that is 8.3 already is its own short name, even where an alias had taken it: that
// entry gets another alias.
void DirIndex::GiveShortName(IndexEntry& entry) {
  const std::string upper = UpperCase(entry.long_name);
  if (!IsShortName(entry.long_name)) return GiveAlias(entry);
  auto [it, free] = by_short_.emplace(upper, &entry);
  if (free) {
    entry.short_name = upper;
    return;
  }
  IndexEntry* holder = it->second;
  if (UpperCase(holder->long_name) == upper) return GiveAlias(entry);
  it->second = &entry;
  entry.short_name = upper;
  GiveAlias(*holder);
}

void DirIndex::GiveAlias(IndexEntry& entry) {
  const AliasParts parts = AliasBase(entry.long_name);
  int& number = last_alias_[parts.stem + "." + parts.extension];
  std::string alias;
  do alias = MakeAlias(parts, ++number);
  while (!by_short_.emplace(alias, &entry).second);
  entry.short_name = alias;
}

bool DirIndex::Settle(std::string host) {
  unsettled_.erase(host);
  const fs::path path = dir_ / host;
  struct stat info {};
  const bool exists = ::lstat(path.c_str(), &info) == 0;
  const Kind kind = exists ? KindOf(path, S_ISLNK(info.st_mode), S_ISDIR(info.st_mode), confine_)
                           : Kind::kLeftOut;
  if (kind == Kind::kLeftOut) {
    Removed(host);
    return false;
  }
  entries_.at(host).directory = kind == Kind::kFolder;
  return true;
}

}  // namespace platform::dos

#include "platform/dos/dir_index.h"

#include <algorithm>
#include <unordered_set>

#include "platform/core/cp437.h"
#include "platform/dos/names.h"

namespace fs = std::filesystem;

namespace platform::dos {
namespace {

constexpr std::size_t kMostFolders = 512;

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

}  // namespace

bool StaysInside(const fs::path& path, const fs::path& confine) {
  std::error_code error;
  const fs::path real = fs::canonical(path, error);
  if (error) return false;
  auto [end, ignored] = std::mismatch(confine.begin(), confine.end(), real.begin(), real.end());
  return end == confine.end();
}

DirIndex::DirIndex(const fs::path& dir, const fs::path& confine) {
  stamp_ = fs::last_write_time(dir);
  for (const fs::directory_entry& item : fs::directory_iterator(dir)) {
    std::error_code error;
    if (item.is_symlink(error) && !StaysInside(item.path(), confine)) continue;
    IndexEntry entry;
    entry.host = item.path().filename().string();
    entry.long_name = ToCp437(entry.host);
    entry.directory = item.is_directory(error);
    entries_.push_back(std::move(entry));
  }
  std::sort(entries_.begin(), entries_.end(),
            [](const IndexEntry& a, const IndexEntry& b) { return a.host < b.host; });
  Name();
}

DirIndex::DirIndex(std::vector<IndexEntry> listed) : entries_(std::move(listed)) {
  for (IndexEntry& entry : entries_) entry.long_name = ToCp437(entry.host);
  Name();
}

void DirIndex::Name() {
  // 8.3 names first, so that an alias never takes a name a file really has.
  std::unordered_set<std::string> taken;
  std::vector<std::size_t> long_ones;
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    IndexEntry& entry = entries_[i];
    const std::string upper = UpperCase(entry.long_name);
    if (IsShortName(entry.long_name) && taken.insert(upper).second)
      entry.short_name = upper;
    else
      long_ones.push_back(i);
  }
  std::unordered_map<std::string, int> next_number;
  for (std::size_t i : long_ones) {
    const AliasParts parts = AliasBase(entries_[i].long_name);
    int& number = next_number[parts.stem + "." + parts.extension];
    std::string alias;
    do alias = MakeAlias(parts, ++number);
    while (!taken.insert(alias).second);
    entries_[i].short_name = alias;
  }
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    by_name_.emplace(UpperCase(entries_[i].long_name), i);
    by_name_.emplace(entries_[i].short_name, i);
  }
}

const IndexEntry* DirIndex::Find(std::string_view dos_name) const {
  auto it = by_name_.find(UpperCase(dos_name));
  return it == by_name_.end() ? nullptr : &entries_[it->second];
}

std::shared_ptr<const DirIndex> IndexCache::Get(const fs::path& dir, const fs::path& confine,
                                                bool reuse) {
  if (!reuse) return std::make_shared<const DirIndex>(dir, confine);
  const std::string key = dir.string();
  const fs::file_time_type stamp = fs::last_write_time(dir);
  {
    std::lock_guard lock(mutex_);
    auto it = cache_.find(key);
    if (it != cache_.end() && it->second->stamp() == stamp) return it->second;
  }
  auto index = std::make_shared<const DirIndex>(dir, confine);
  std::lock_guard lock(mutex_);
  // A walk through a large tree must not keep every folder it passed.
  if (cache_.size() >= kMostFolders) cache_.clear();
  cache_[key] = index;
  return index;
}

void IndexCache::Invalidate(const fs::path& dir) {
  std::lock_guard lock(mutex_);
  cache_.erase(dir.string());
}

}  // namespace platform::dos

// SPDX-License-Identifier: MIT
#include "platform/programs/archiver/kept_listings.h"

#include <algorithm>
#include <functional>

namespace platform::programs {

ArchiveKey KeyOf(dos::Dos& dos, dos::Handle handle, std::uint64_t size) {
  const dos::FileOrigin origin = dos.OriginOf(handle);
  return {origin.identity,     origin.host_device, origin.host_inode, origin.birth, size,
          dos.GetStamp(handle)};
}

void ArchiveListing::AddFile(const MemberInfo& info, const std::string& short_name) {
  files_.insert_or_assign(short_name, File{info.header_offset, Fingerprint(info)});
}

void ArchiveListing::AddLink(const MemberInfo& info) {
  links_.emplace_back(info.header_offset, info.path);
}

const ArchiveListing::File* ArchiveListing::Find(const std::string& short_name) const {
  const auto it = files_.find(short_name);
  return it == files_.end() ? nullptr : &it->second;
}

std::vector<std::string> ArchiveListing::LinksBefore(std::uint64_t header_offset) const {
  std::vector<std::string> paths;
  for (const auto& [offset, path] : links_) {
    if (offset < header_offset) paths.push_back(path);
  }
  return paths;
}

std::uint64_t ArchiveListing::Fingerprint(const MemberInfo& info) {
  std::string all = info.path + '\0' + info.stored + '\0' + info.method + '\0';
  for (const std::uint64_t figure :
       {std::uint64_t{info.directory}, std::uint64_t{info.link}, std::uint64_t{info.known_method},
        std::uint64_t{info.macintosh}, info.size, info.packed_size,
        static_cast<std::uint64_t>(info.unix_time), std::uint64_t{info.crc}, info.header_offset,
        info.data_offset, info.end_offset})
    all += std::to_string(figure) + ',';
  return std::hash<std::string>{}(all);
}

const ArchiveListing* KeptListings::Find(const ArchiveKey& key) {
  const auto it = std::find_if(kept_.begin(), kept_.end(),
                               [&key](const auto& kept) { return kept.first == key; });
  if (it == kept_.end()) return nullptr;
  kept_.splice(kept_.begin(), kept_, it);
  return &kept_.front().second;
}

void KeptListings::Keep(const ArchiveKey& key, ArchiveListing listing) {
  std::erase_if(kept_, [&key](const auto& kept) { return kept.first == key; });
  kept_.emplace_front(key, std::move(listing));
  if (kept_.size() > kArchives) kept_.pop_back();
}

}  // namespace platform::programs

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

namespace {

// Nothing for a name longer than 8.3: none comes, and one not kept is looked for by a walk.
std::optional<std::array<char, 12>> Packed(std::string_view short_name) {
  std::array<char, 12> packed{};
  if (short_name.size() > packed.size()) return std::nullopt;
  std::copy(short_name.begin(), short_name.end(), packed.begin());
  return packed;
}

}  // namespace

void ArchiveListing::AddFile(const MemberInfo& info, std::string_view short_name) {
  if (const auto name = Packed(short_name))
    files_.push_back({*name, info.header_offset, Fingerprint(info)});
}

void ArchiveListing::Sort() {
  std::sort(files_.begin(), files_.end(),
            [](const File& a, const File& b) { return a.name < b.name; });
}

void ArchiveListing::AddLink(const MemberInfo& info) {
  links_.emplace_back(info.header_offset, info.path);
}

const ArchiveListing::File* ArchiveListing::Find(std::string_view short_name) const {
  const auto name = Packed(short_name);
  if (!name) return nullptr;
  const auto it = std::lower_bound(files_.begin(), files_.end(), *name,
                                   [](const File& file, const auto& n) { return file.name < n; });
  return it != files_.end() && it->name == *name ? &*it : nullptr;
}

std::vector<std::string> ArchiveListing::LinksBefore(std::uint64_t header_offset) const {
  std::vector<std::string> paths;
  for (const auto& [offset, path] : links_) {
    if (offset < header_offset) paths.push_back(path);
  }
  return paths;
}

std::uint64_t ArchiveListing::Fingerprint(const MemberInfo& info) {
  std::string all =
      info.path + '\0' + info.stored + '\0' + info.method + '\0' + info.link_target + '\0';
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
  listing.Sort();
  std::erase_if(kept_, [&key](const auto& kept) { return kept.first == key; });
  kept_.emplace_front(key, std::move(listing));
  if (kept_.size() > kArchives) kept_.pop_back();
}

}  // namespace platform::programs

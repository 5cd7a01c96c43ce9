// SPDX-License-Identifier: MIT
#include "platform/dos/diskette_space.h"

#include <algorithm>
#include <filesystem>

namespace fs = std::filesystem;

namespace platform::dos {
namespace {

constexpr std::int64_t kEntryBytes = 32;

std::int64_t Clusters(std::int64_t bytes, std::int64_t cluster) {
  return (bytes + cluster - 1) / cluster;
}

std::int64_t CountEntries(const fs::path& folder) {
  std::int64_t count = 0;
  std::error_code error;
  for (auto it = fs::directory_iterator(folder, error); !error && it != fs::directory_iterator();
       it.increment(error))
    ++count;
  return count;
}

// Clusters that a diskette's files and sub-folders take (the root directory has its own area).
std::int64_t UsedClusters(const fs::path& root, std::int64_t cluster) {
  std::int64_t used = 0;
  std::error_code error;
  for (auto it = fs::recursive_directory_iterator(root, error);
       !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
    std::error_code ignored;
    if (it->is_symlink(ignored)) continue;
    if (it->is_directory(ignored)) {
      // "." and ".." are entries of every sub-folder.
      const std::int64_t entries = 2 + CountEntries(it->path());
      used += std::max<std::int64_t>(1, Clusters(entries * kEntryBytes, cluster));
    } else {
      used += Clusters(static_cast<std::int64_t>(it->file_size(ignored)), cluster);
    }
  }
  return used;
}

}  // namespace

std::int64_t FreeClusters(const fs::path& root, const DiskLayout& layout) {
  return std::max<std::int64_t>(0,
                                layout.total_clusters - UsedClusters(root, layout.ClusterBytes()));
}

bool RootIsFull(const fs::path& root, const DiskLayout& layout, bool labelled) {
  return CountEntries(root) + (labelled ? 1 : 0) >= layout.root_entries;
}

std::size_t RoomForWrite(const fs::path& root, const DiskLayout& layout, std::int64_t file_size,
                         std::int64_t position, std::size_t size) {
  const std::int64_t cluster = layout.ClusterBytes();
  const std::int64_t now = Clusters(file_size, cluster);
  const std::int64_t end =
      std::max<std::int64_t>(file_size, position + static_cast<std::int64_t>(size));
  const std::int64_t free = FreeClusters(root, layout);
  if (Clusters(end, cluster) - now <= free) return size;
  const std::int64_t limit = (now + free) * cluster;
  return static_cast<std::size_t>(
      std::clamp<std::int64_t>(limit - position, 0, static_cast<std::int64_t>(size)));
}

}  // namespace platform::dos

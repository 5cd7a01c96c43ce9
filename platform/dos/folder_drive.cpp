// SPDX-License-Identifier: MIT
#include <sys/stat.h>
#include <sys/statvfs.h>

#include <functional>
#include <mutex>

#include "platform/core/cp437.h"
#include "platform/dos/drive.h"
#include "platform/dos/host_storage.h"
#include "platform/dos/kept_aliases.h"
#include "platform/dos/names.h"

namespace fs = std::filesystem;

namespace platform::dos {
namespace {

constexpr std::uint64_t kMax16 = 32767;

class FolderDrive final : public Drive {
 public:
  FolderDrive(fs::path folder, bool removable, HiddenPlaces hidden,
              std::shared_ptr<KeptAliases> aliases)
      : folder_(std::move(folder)),
        index_(std::make_shared<IndexCache>(std::move(hidden), std::move(aliases))),
        removable_(removable) {}

  std::optional<Volume> Mount() override {
    std::lock_guard lock(mutex_);
    struct stat now {};
    if (::stat(folder_.c_str(), &now) != 0 || !S_ISDIR(now.st_mode)) {
      volume_.reset();
      return std::nullopt;
    }
    // The folder's real place is looked up again only after it went missing or another folder
    // took its place: the storage holds the folder it was made for open.
    if (!volume_ || now.st_dev != device_ || now.st_ino != inode_) {
      std::error_code error;
      fs::path root = fs::canonical(folder_, error);
      if (error) {
        volume_.reset();
        return std::nullopt;
      }
      device_ = now.st_dev;
      inode_ = now.st_ino;
      volume_ = VolumeAt(root);
    }
    return volume_;
  }

 private:
  // The medium of the folder at `root`, its canonical place.
  Volume VolumeAt(const fs::path& root) const {
    Volume volume;
    volume.storage = MakeHostStorage({root, std::nullopt, false, !removable_, false, index_});
    volume.identity = root.string();
    volume.removable = removable_;
    volume.serial = static_cast<std::uint32_t>(std::hash<std::string>{}(volume.identity));
    if (removable_) {
      const std::string name = cp437::FromUtf8(root.filename().string()).value_or("");
      volume.label = UpperCase(name.substr(0, 11));
    }
    return volume;
  }

  fs::path folder_;
  // The folders' indexes, kept across the storages made for the folder's places.
  const std::shared_ptr<IndexCache> index_;
  std::mutex mutex_;
  std::optional<Volume> volume_;  // as it was when the folder was last looked up
  dev_t device_ = 0;              // the root's, as the storage was made
  ino_t inode_ = 0;
  bool removable_;
};

}  // namespace

std::unique_ptr<Drive> MakeFolderDrive(fs::path folder, bool removable, HiddenPlaces hidden,
                                       std::optional<fs::path> aliases) {
  std::shared_ptr<KeptAliases> kept;
  if (aliases) {
    // Kept by the folder's real place, whatever path names it.
    std::error_code error;
    const fs::path root = fs::weakly_canonical(fs::absolute(folder), error);
    kept = std::make_shared<KeptAliases>(*aliases, error ? fs::absolute(folder) : root);
  }
  return std::make_unique<FolderDrive>(std::move(folder), removable, std::move(hidden),
                                       std::move(kept));
}

DiskFree ScaledFreeSpace(std::uint64_t total_bytes, std::uint64_t free_bytes) {
  std::uint64_t bytes_per_sector = 512;
  std::uint64_t sectors_per_cluster = 1;
  while (total_bytes / (bytes_per_sector * sectors_per_cluster) > kMax16) {
    if (sectors_per_cluster < 64)
      sectors_per_cluster *= 2;
    else if (bytes_per_sector < 16384)
      bytes_per_sector *= 2;
    else if (sectors_per_cluster < 16384)
      sectors_per_cluster *= 2;
    else
      break;
  }
  const std::uint64_t cluster = bytes_per_sector * sectors_per_cluster;
  DiskFree free;
  free.bytes_per_sector = static_cast<std::int16_t>(bytes_per_sector);
  free.sectors_per_cluster = static_cast<std::int16_t>(sectors_per_cluster);
  free.total_clusters = static_cast<std::int16_t>(std::min(total_bytes / cluster, kMax16));
  free.free_clusters = static_cast<std::int16_t>(std::min<std::uint64_t>(
      free_bytes / cluster, static_cast<std::uint64_t>(free.total_clusters)));
  return free;
}

}  // namespace platform::dos

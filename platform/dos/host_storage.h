// SPDX-License-Identifier: MIT
// A volume's files in a host folder: a hard disk, a removable medium's mount point, or a box
// diskette kept as a folder, whose FAT12 limits (whole clusters, the root's entries) are counted.
// Its places are host paths under the canonical root, built only from names its own listings
// gave (host_path.h); its folders' DOS names, long names and aliases come from their indexes.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>

#include "platform/dos/dir_index_cache.h"
#include "platform/dos/drive.h"
#include "platform/dos/storage.h"

namespace platform::dos {

struct HostStorageSetup {
  std::filesystem::path root;        // canonical
  std::optional<DiskLayout> layout;  // a diskette's limits
  bool labelled = false;             // the volume label takes a root entry
  // Folder listings may be kept while a folder's time stays the same. Not on a removable
  // medium: its file system may keep times only to the second or two.
  bool listings_cacheable = true;
  // New names are made upper-case 8.3, as on a FAT diskette.
  bool short_names = false;
  // The folder indexes, kept by the drive across the storages it makes for its media; the
  // storage keeps its own when none is given.
  std::shared_ptr<IndexCache> index;
};

std::shared_ptr<Storage> MakeHostStorage(HostStorageSetup setup);

}  // namespace platform::dos

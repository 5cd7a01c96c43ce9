// SPDX-License-Identifier: MIT
// A volume's files in a host folder: a hard disk, a removable medium's mount point, or a box
// diskette kept as a folder, whose FAT12 limits (whole clusters, the root's entries) are counted.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>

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
};

std::shared_ptr<Storage> MakeHostStorage(HostStorageSetup setup);

}  // namespace platform::dos

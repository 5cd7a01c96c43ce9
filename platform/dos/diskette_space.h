// SPDX-License-Identifier: MIT
// What fits on a diskette: whole clusters for every file and sub-folder, and a root directory
// of a fixed number of entries (the volume label takes one).
#pragma once

#include <cstdint>
#include <filesystem>

#include "platform/dos/drive.h"

namespace platform::dos {

// For a diskette kept as the host folder `root`.
std::int64_t FreeClusters(const std::filesystem::path& root, const DiskLayout& layout);
bool RootIsFull(const std::filesystem::path& root, const DiskLayout& layout, bool labelled);
// How many bytes of a write of `size` at `position`, into a file of `file_size`, fit.
std::size_t RoomForWrite(const std::filesystem::path& root, const DiskLayout& layout,
                         std::int64_t file_size, std::int64_t position, std::size_t size);

}  // namespace platform::dos

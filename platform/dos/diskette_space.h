// What fits on a diskette: whole clusters for every file and sub-folder, and a root directory
// of a fixed number of entries (the volume label takes one).
#pragma once

#include <cstdint>

#include "platform/dos/drive.h"

namespace platform::dos {

// For a volume with a layout.
std::int64_t FreeClusters(const Volume& volume);
bool RootIsFull(const Volume& volume);
// How many bytes of a write of `size` at `position`, into a file of `file_size`, fit.
std::size_t RoomForWrite(const Volume& volume, std::int64_t file_size, std::int64_t position,
                         std::size_t size);

}  // namespace platform::dos

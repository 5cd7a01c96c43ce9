// SPDX-License-Identifier: MIT
// A FAT12 diskette on a block device as a drive of the DOS services: a box diskette's image
// file, one image file as a drive, or a real floppy drive. It answers the DOS calls on its
// FatVolume by 8.3 names, and formats its medium (Drive::Format). The medium is looked at on every
// call: a diskette swapped, or an image changed by another program while it is in the drive,
// is another medium (another identity), so that no file opened on the old one is written to
// the new one, and nothing is written from a stale copy of its FAT.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/block/block_device.h"
#include "platform/block/track_cache.h"
#include "platform/dos/drive.h"

namespace platform::dos {

// `name` tells the medium's place apart from other drives' (the image's path, the device's).
// Its writes are read back and compared while verify is on (Drive::SetVerify; off to begin
// with), and on a slow device the `kept_tracks` tracks last read are kept (block::TrackCache).
std::unique_ptr<Drive> MakeFatDrive(std::unique_ptr<block::BlockDevice> device, std::string name,
                                    std::size_t kept_tracks = block::TrackCache::kKeptTracks);

}  // namespace platform::dos

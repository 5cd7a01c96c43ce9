// SPDX-License-Identifier: MIT
// What a drive letter stands for: the medium in it, whose storage holds the drive's files and
// answers the DOS calls on them (a host folder, a FAT12 diskette), and, for a diskette, the
// FAT12 figures that limit what fits on it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "platform/block/block_device.h"
#include "platform/core/outcome.h"
#include "platform/dos/dos.h"
#include "platform/dos/host_listing.h"
#include "platform/dos/storage.h"
#include "platform/fat/diskette_kind.h"

namespace platform::dos {

// A FAT12 diskette's layout: free space is counted in whole clusters and the root directory
// has a fixed number of entries.
struct DiskLayout {
  int bytes_per_sector = static_cast<int>(block::kSectorBytes);
  int sectors_per_cluster = 1;
  int total_clusters = 0;
  int root_entries = 0;
  std::int64_t ClusterBytes() const {
    return static_cast<std::int64_t>(bytes_per_sector) * sectors_per_cluster;
  }
};

// The medium that is in a drive right now.
struct Volume {
  std::shared_ptr<Storage> storage;  // its files
  std::optional<DiskLayout> layout;  // a diskette's limits; none for a host file system
  std::string label;                 // volume label, "" for none
  std::uint32_t serial = 0;
  // Another medium in the same drive has another identity (a swapped diskette).
  std::string identity;
  // What names the medium across runs of the machine, where `identity` names it within one
  // run only (a diskette by its drive, serial and label); "" where `identity` does both.
  std::string lasting_identity;
  // It can be taken out and another put in: a file's every read checks it is still there.
  bool removable = false;
  // Much slower than a disk (a real floppy drive): a tool shows how far it has come.
  bool slow = false;
};

class Drive {
 public:
  virtual ~Drive() = default;
  // The medium in the drive, or nothing when the drive is not ready.
  virtual std::optional<Volume> Mount() = 0;
  // How the medium's faults are asked about; host folders have none.
  virtual void AskFaultsWith(FaultQuestion) {}
  // Why the last Mount found no usable medium although one is in the drive (an unformatted or
  // damaged diskette), for the critical-error question; nothing for an empty drive.
  virtual std::optional<MediumFault> Unusable() { return std::nullopt; }
  // DOS's verify: every sector written is read back from the medium and compared, a
  // difference asked about as a write fault. Host folders keep no sectors of their own.
  virtual void SetVerify(bool /*on*/) {}
  // Writes a fresh FAT12 file system of `kind` onto the medium, keeping its label; the medium
  // is then another one, and files opened on it before ask for the old one back. Refused by a
  // drive that holds no such medium. `made` stamps the label: the machine's clock.
  virtual Outcome<> Format(const fat::DisketteKind&, std::uint32_t /*serial*/, FileStamp /*made*/) {
    return Refusal{"no diskette drive"};
  }
};

// A host folder as a drive: a hard disk (label-less), or a removable medium's mount point
// (labelled with the folder's name). Not ready while the folder is missing. `hidden` are the
// places inside it the drive never shows. With `aliases`, the folder of the machine's kept
// aliases (kept_aliases.h), its long names keep their aliases across runs.
std::unique_ptr<Drive> MakeFolderDrive(std::filesystem::path folder, bool removable,
                                       HiddenPlaces hidden = {},
                                       std::optional<std::filesystem::path> aliases = {});

// The four free-space figures of a host file system, scaled so that each stays a positive
// 16-bit number.
DiskFree ScaledFreeSpace(std::uint64_t total_bytes, std::uint64_t free_bytes);

}  // namespace platform::dos

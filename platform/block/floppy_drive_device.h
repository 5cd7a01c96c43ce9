// SPDX-License-Identifier: MIT
// A real floppy drive (a USB floppy drive is a removable block device such as /dev/sdb) as a
// block device. It is opened exclusively, so that a medium the desktop has mounted is refused
// rather than written under it; a device that is not removable (a loop device aside, which
// stands in for a drive in tests) or whose size is no diskette kind is refused before anything
// is read or written. Writes go to the medium directly (no page cache), one track at most per
// write, so that an error is met by the write it belongs to. A drive may not tell of a swapped
// diskette: as DOS does without a change line, a drive left alone for two seconds has its boot
// sector read again at the next probe, and another one there is another medium.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/block/block_device.h"
#include "platform/core/outcome.h"

namespace platform::block {

class FloppyDriveDevice;

// A drive opened, or the words that say why it was refused.
using OpenedDrive = Outcome<std::unique_ptr<FloppyDriveDevice>>;

OpenedDrive OpenFloppyDrive(const std::filesystem::path& device_path, TrackLength tracks);
// The drive's own code (sizes, tracks, direct writes where the file system has them) over a
// plain file of a diskette's size instead of a device, to try it without a drive.
OpenedDrive OpenFloppyDriveOnFile(const std::filesystem::path& file, TrackLength tracks);

class FloppyDriveDevice : public BlockDevice {
 public:
  ~FloppyDriveDevice() override;
  FloppyDriveDevice(const FloppyDriveDevice&) = delete;
  FloppyDriveDevice& operator=(const FloppyDriveDevice&) = delete;

  Fault Probe() override;
  std::uint64_t Generation() const override { return generation_; }
  std::uint32_t SectorCount() const override { return sectors_; }
  bool ReadOnly() const override { return read_only_; }
  bool Slow() const override { return slow_; }
  Fault Read(std::uint32_t first, std::span<std::uint8_t> out) override;
  Fault Write(std::uint32_t first, std::span<const std::uint8_t> data) override;
  Fault Flush() override;

  // The sectors of a track of the medium last probed; 0 without one.
  int SectorsPerTrack() const { return track_; }
  // How long the drive may be left alone before its boot sector is looked at again.
  void SetRecheckAfter(std::chrono::steady_clock::duration idle) { recheck_after_ = idle; }

 private:
  friend OpenedDrive OpenDrive(const std::filesystem::path& path, bool device, TrackLength tracks);
  FloppyDriveDevice(int fd, int flags, bool read_only, bool slow, std::filesystem::path path,
                    TrackLength tracks);
  // Takes the medium's size: false, and no medium, when there is none or it is no diskette's.
  bool Measure();
  Fault Lost(int error);
  // Moves `bytes` from sector `first` on through the aligned buffer, a track at most at a time:
  // into `to` when reading, from `from` when writing.
  Fault Transfer(std::uint32_t first, std::size_t bytes, const std::uint8_t* from,
                 std::uint8_t* to);
  // Reads the boot sector again when the drive was left alone long enough.
  Fault Recheck();

  int fd_;
  int flags_;  // as opened, to open again after the medium was lost
  bool read_only_;
  bool slow_;
  std::filesystem::path path_;
  TrackLength tracks_;
  int track_ = 0;  // the sectors of a track of the medium; 0 without one
  std::uint32_t sectors_ = 0;
  std::uint64_t generation_ = 1;
  bool medium_lost_ = false;
  std::uint8_t* buffer_ = nullptr;  // one track, aligned for direct I/O
  std::array<std::uint8_t, kSectorBytes> boot_seen_{};
  bool boot_known_ = false;
  std::chrono::steady_clock::time_point last_access_{};
  std::chrono::steady_clock::duration recheck_after_ = std::chrono::seconds(2);
};

// The fault an errno from the drive stands for.
Fault FaultOfErrno(int error);

}  // namespace platform::block

// SPDX-License-Identifier: MIT
#include "platform/block/floppy_drive_device.h"

#include <errno.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>

namespace platform::block {
namespace {

constexpr std::size_t kAlignment = 4096;
constexpr unsigned kLoopMajor = 7;
constexpr std::size_t kLargestTrack = 36;
// aligned_alloc takes a whole number of alignments.
constexpr std::size_t kBufferBytes =
    (kLargestTrack * kSectorBytes + kAlignment - 1) / kAlignment * kAlignment;

// The attribute file of a whole block device in sysfs, e.g. .../8:16/removable.
std::string SysfsValue(dev_t device, const char* name) {
  const std::string file = "/sys/dev/block/" + std::to_string(major(device)) + ":" +
                           std::to_string(minor(device)) + "/" + name;
  std::ifstream in(file);
  std::string value;
  in >> value;
  return value;
}

// Whether a device that may be a floppy drive is a loop device, or why it is refused before it
// is opened.
Outcome<bool> LoopOrRefusal(const std::string& shown, const struct stat& info) {
  if (!S_ISBLK(info.st_mode)) return Refusal{shown + " is not a block device"};
  if (major(info.st_rdev) == kLoopMajor) return true;
  if (SysfsValue(info.st_rdev, "partition") != "")
    return Refusal{shown + " is a partition, not a floppy drive"};
  if (SysfsValue(info.st_rdev, "removable") != "1")
    return Refusal{shown + " is not a removable drive: QUELM writes only to floppy drives"};
  return false;
}

Refusal SizeRefusal(const std::string& shown, std::uint64_t bytes) {
  return {shown + " holds " + std::to_string(bytes) +
          " bytes, which is no diskette's size (160K to 2.88M): QUELM writes only to diskettes"};
}

Refusal ErrnoRefusal(const std::string& shown) { return {shown + ": " + std::strerror(errno)}; }

std::uint64_t SizeOf(int fd, bool device) {
  if (device) {
    std::uint64_t bytes = 0;
    return ioctl(fd, BLKGETSIZE64, &bytes) == 0 ? bytes : 0;
  }
  struct stat info;
  return fstat(fd, &info) == 0 ? static_cast<std::uint64_t>(info.st_size) : 0;
}

}  // namespace

Fault FaultOfErrno(int error) {
  switch (error) {
    case ENOMEDIUM:
    case ENXIO:
    case ENODEV:
      return Fault::kNotReady;
    case EROFS:
    case EACCES:
    case EPERM:
      return Fault::kWriteProtect;
    default:
      return Fault::kGeneralFailure;
  }
}

OpenedDrive OpenDrive(const std::filesystem::path& path, bool device, TrackLength tracks) {
  const std::string shown = path.string();
  struct stat info;
  if (stat(path.c_str(), &info) != 0) return ErrnoRefusal(shown);
  bool loop = false;
  if (device) {
    const Outcome<bool> looked = LoopOrRefusal(shown, info);
    if (!looked) return Refusal{looked.refusal()};
    loop = *looked;
  } else if (!S_ISREG(info.st_mode)) {
    return Refusal{shown + " is not a plain file"};
  }
  // O_EXCL on a block device fails while the kernel holds it (mounted) or another program
  // holds it exclusively; O_NONBLOCK opens a drive without a diskette in it.
  int flags = O_CLOEXEC | O_DIRECT | (device ? O_EXCL | O_NONBLOCK : 0);
  bool read_only = false;
  int fd = open(path.c_str(), flags | O_RDWR);
  if (fd < 0 && !device && errno == EINVAL) {
    flags &= ~O_DIRECT;  // a file system without direct I/O
    fd = open(path.c_str(), flags | O_RDWR);
  }
  if (fd < 0 && (errno == EROFS || errno == EACCES)) {
    read_only = true;
    fd = open(path.c_str(), flags | O_RDONLY);
  }
  if (fd < 0 && errno == EBUSY)
    return Refusal{shown +
                   " is in use: mounted by the desktop or held by another program "
                   "(unmount it, and keep the desktop from mounting diskettes)"};
  if (fd < 0) return ErrnoRefusal(shown);
  int ro_flag = 0;
  if (device && ioctl(fd, BLKROGET, &ro_flag) == 0 && ro_flag) read_only = true;
  int sector_bytes = kSectorBytes;
  if (device && (ioctl(fd, BLKSSZGET, &sector_bytes) != 0 || sector_bytes != kSectorBytes)) {
    close(fd);
    return Refusal{shown + " does not have 512-byte sectors, as a diskette has"};
  }
  const std::uint64_t bytes = SizeOf(fd, device);
  // A drive without a diskette shows no size: it is taken, and is not ready.
  if (bytes != 0 && (bytes % kSectorBytes != 0 || tracks(bytes / kSectorBytes) == 0)) {
    close(fd);
    return SizeRefusal(shown, bytes);
  }
  std::unique_ptr<FloppyDriveDevice> drive(
      new FloppyDriveDevice(fd, flags & ~O_NONBLOCK, read_only, device && !loop, path, tracks));
  drive->Measure();
  return OpenedDrive(std::move(drive));
}

OpenedDrive OpenFloppyDrive(const std::filesystem::path& device_path, TrackLength tracks) {
  return OpenDrive(device_path, true, tracks);
}

OpenedDrive OpenFloppyDriveOnFile(const std::filesystem::path& file, TrackLength tracks) {
  return OpenDrive(file, false, tracks);
}

FloppyDriveDevice::FloppyDriveDevice(int fd, int flags, bool read_only, bool slow,
                                     std::filesystem::path path, TrackLength tracks)
    : fd_(fd),
      flags_(flags),
      read_only_(read_only),
      slow_(slow),
      path_(std::move(path)),
      tracks_(tracks) {
  buffer_ = static_cast<std::uint8_t*>(std::aligned_alloc(kAlignment, kBufferBytes));
}

FloppyDriveDevice::~FloppyDriveDevice() {
  if (fd_ >= 0) close(fd_);
  std::free(buffer_);
}

bool FloppyDriveDevice::Measure() {
  struct stat info;
  const bool device = fstat(fd_, &info) == 0 && S_ISBLK(info.st_mode);
  const std::uint64_t bytes = SizeOf(fd_, device);
  const std::uint32_t sectors = bytes % kSectorBytes == 0 ? bytes / kSectorBytes : 0;
  int track = sectors == 0 ? 0 : tracks_(sectors);
  if (track < 0 || static_cast<std::size_t>(track) > kLargestTrack) track = 0;  // no buffer fits
  const std::uint32_t taken = track == 0 ? 0 : sectors;
  if (taken != sectors_) {
    ++generation_;
    boot_known_ = false;
  }
  track_ = track;
  sectors_ = taken;
  return track != 0;
}

Fault FloppyDriveDevice::Lost(int error) {
  const Fault fault = FaultOfErrno(error);
  if (fault == Fault::kNotReady) {
    medium_lost_ = true;
    ++generation_;
  }
  return fault;
}

Fault FloppyDriveDevice::Probe() {
  if (medium_lost_) {
    // Opened again, the drive looks at the medium afresh (its size, a changed diskette).
    const int fd = open(path_.c_str(), flags_ | O_NONBLOCK | (read_only_ ? O_RDONLY : O_RDWR));
    if (fd < 0) return Fault::kNotReady;
    close(fd_);
    fd_ = fd;
    medium_lost_ = false;
  }
  if (!Measure()) {
    medium_lost_ = true;
    return Fault::kNotReady;
  }
  return Recheck();
}

Fault FloppyDriveDevice::Recheck() {
  const auto now = std::chrono::steady_clock::now();
  if (boot_known_ && now - last_access_ < recheck_after_) return Fault::kNone;
  std::array<std::uint8_t, kSectorBytes> boot;
  if (const Fault fault = Transfer(0, boot.size(), nullptr, boot.data()); fault != Fault::kNone)
    return fault;
  if (boot_known_ && boot != boot_seen_) ++generation_;
  boot_seen_ = boot;
  boot_known_ = true;
  return Fault::kNone;
}

Fault FloppyDriveDevice::Transfer(std::uint32_t first, std::size_t bytes, const std::uint8_t* from,
                                  std::uint8_t* to) {
  if (track_ == 0) return Fault::kNotReady;
  if (first + bytes / kSectorBytes > sectors_) return Fault::kGeneralFailure;
  last_access_ = std::chrono::steady_clock::now();
  const std::uint32_t track = static_cast<std::uint32_t>(track_);
  while (bytes > 0) {
    const std::uint32_t in_track = track - first % track;
    const std::size_t piece = std::min<std::size_t>(bytes, in_track * kSectorBytes);
    const off_t at = static_cast<off_t>(first) * kSectorBytes;
    if (from) std::memcpy(buffer_, from, piece);
    const ssize_t moved = from ? pwrite(fd_, buffer_, piece, at) : pread(fd_, buffer_, piece, at);
    if (moved < 0 && errno == EINTR) continue;
    if (moved < 0) return Lost(errno);
    if (static_cast<std::size_t>(moved) != piece) return Fault::kGeneralFailure;
    if (from) {
      if (first == 0) std::memcpy(boot_seen_.data(), buffer_, kSectorBytes);
      from += piece;
    } else {
      std::memcpy(to, buffer_, piece);
      to += piece;
    }
    bytes -= piece;
    first += piece / kSectorBytes;
  }
  return Fault::kNone;
}

Fault FloppyDriveDevice::Read(std::uint32_t first, std::span<std::uint8_t> out) {
  return Transfer(first, out.size(), nullptr, out.data());
}

Fault FloppyDriveDevice::Write(std::uint32_t first, std::span<const std::uint8_t> data) {
  if (read_only_) return Fault::kWriteProtect;
  return Transfer(first, data.size(), data.data(), nullptr);
}

Fault FloppyDriveDevice::Flush() {
  if (fd_ < 0 || read_only_) return Fault::kNone;
  return fsync(fd_) == 0 ? Fault::kNone : Lost(errno);
}

}  // namespace platform::block

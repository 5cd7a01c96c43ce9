// SPDX-License-Identifier: MIT
#include "platform/block/image_file_device.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

#include "platform/block/floppy_drive_device.h"
#include "platform/block/image_lock.h"

namespace platform::block {
namespace {

bool TabSet(const struct stat& file) { return (file.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0; }

// A write the host file system under the image could not store (it is full, over a quota, or
// failing) is the medium's write fault: the diskette itself has room, so it is never a full
// diskette, and it is there, so never a drive that is not ready.
Fault WriteFaultOf(int error) {
  switch (error) {
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
    case EIO:
      return Fault::kWriteFault;
    default:
      return FaultOfErrno(error);
  }
}

}  // namespace

// What the file looked like after our own last access: anything else is another medium, or
// the same one changed behind our back.
struct ImageFileDevice::Seen {
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  timespec modified{};
  timespec changed{};  // moved by every write and by a reset of the modification time
  bool protect = false;
  static bool Same(const timespec& a, const timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
  }
  bool SameFile(const struct stat& now) const {
    return now.st_dev == device && now.st_ino == inode;
  }
  bool SameData(const struct stat& now) const {
    return SameFile(now) && now.st_size == size && Same(now.st_mtim, modified);
  }
  bool SameContents(const struct stat& now) const {
    return SameData(now) && Same(now.st_ctim, changed);
  }
};

ImageFileDevice::ImageFileDevice(std::filesystem::path file, Use use)
    : file_(std::move(file)), use_(use), seen_(std::make_unique<Seen>()) {}

ImageFileDevice::~ImageFileDevice() { Close(); }

std::uint64_t ImageFileDevice::Generation() const {
  std::lock_guard guard(mutex_);
  return generation_;
}

std::uint32_t ImageFileDevice::SectorCount() const {
  std::lock_guard guard(mutex_);
  return sectors_;
}

bool ImageFileDevice::ReadOnly() const {
  std::lock_guard guard(mutex_);
  return read_only_;
}

bool ImageFileDevice::InUse() const {
  std::lock_guard guard(mutex_);
  return in_use_;
}

void ImageFileDevice::Close() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  lock_.reset();
  sectors_ = 0;
}

void ImageFileDevice::Release() {
  std::lock_guard guard(mutex_);
  if (fd_ < 0) return;
  Close();
  released_ = true;
}

bool ImageFileDevice::Reopen() {
  Close();
  struct stat now;
  in_use_ = false;
  if (stat(file_.c_str(), &now) != 0) return false;
  read_only_ = TabSet(now) || use_ == Use::kLook;
  if (use_ == Use::kDrive) {
    Outcome<std::shared_ptr<ImageLock>> taken = ImageLock::Take(file_, !read_only_);
    if (!taken) {
      in_use_ = taken.refusal().find(kImageInUse) != std::string::npos;
      return false;
    }
    lock_ = std::move(*taken);
  }
  if (!read_only_) fd_ = open(file_.c_str(), O_RDWR | O_CLOEXEC);
  if (read_only_ || (fd_ < 0 && (errno == EACCES || errno == EROFS || errno == EPERM))) {
    fd_ = open(file_.c_str(), O_RDONLY | O_CLOEXEC);
    read_only_ = true;
  }
  if (fd_ < 0) {
    lock_.reset();
    return false;
  }
  // An image with holes (one an older QUELM made, or a sparse copy) takes its space now, so
  // that a full host file system is met here if anywhere; a write into a hole it could not
  // fill is a write fault.
  if (!read_only_ && now.st_blocks * 512 < now.st_size) posix_fallocate(fd_, 0, now.st_size);
  Remember();
  return true;
}

void ImageFileDevice::Remember() {
  struct stat now;
  if (fstat(fd_, &now) != 0) return;
  *seen_ = {now.st_dev, now.st_ino, now.st_size, now.st_mtim, now.st_ctim, TabSet(now)};
  sectors_ = static_cast<std::uint32_t>(now.st_size / kSectorBytes);
}

Fault ImageFileDevice::Probe() {
  std::lock_guard guard(mutex_);
  struct stat now;
  if (stat(file_.c_str(), &now) != 0 || !S_ISREG(now.st_mode)) {
    if (fd_ >= 0) ++generation_;
    Close();
    return Fault::kNotReady;
  }
  // An image let go of while out of the drive and unchanged since is the medium it was.
  if (std::exchange(released_, false) && seen_->SameContents(now) &&
      TabSet(now) == seen_->protect) {
    if (Reopen()) return Fault::kNone;
    ++generation_;
    return Fault::kNotReady;
  }
  if (fd_ >= 0 && seen_->SameFile(now)) {
    // A tab moved (a change of the bits alone) leaves the medium the one it was; it is opened
    // again the way the tab now allows.
    const bool tab_moved = TabSet(now) != seen_->protect;
    if (!seen_->SameContents(now) && !(tab_moved && seen_->SameData(now))) ++generation_;
    if (!tab_moved) {
      Remember();
      return Fault::kNone;
    }
    if (Reopen()) return Fault::kNone;
    ++generation_;
    return Fault::kNotReady;
  }
  ++generation_;
  return Reopen() ? Fault::kNone : Fault::kNotReady;
}

Fault ImageFileDevice::Read(std::uint32_t first, std::span<std::uint8_t> out) {
  std::lock_guard guard(mutex_);
  if (fd_ < 0) return Fault::kNotReady;
  if (first + out.size() / kSectorBytes > sectors_) return Fault::kGeneralFailure;
  std::size_t done = 0;
  while (done < out.size()) {
    const ssize_t got = pread(fd_, out.data() + done, out.size() - done,
                              static_cast<off_t>(first) * kSectorBytes + done);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return FaultOfErrno(errno);
    if (got == 0) return Fault::kGeneralFailure;
    done += got;
  }
  return Fault::kNone;
}

Fault ImageFileDevice::ReadBack(std::uint32_t first, std::span<std::uint8_t> out) {
  std::lock_guard guard(mutex_);
  if (fd_ < 0) return Fault::kNotReady;
  if (!read_only_ && fdatasync(fd_) != 0) return FaultOfErrno(errno);
  posix_fadvise(fd_, static_cast<off_t>(first) * kSectorBytes, static_cast<off_t>(out.size()),
                POSIX_FADV_DONTNEED);
  return Read(first, out);
}

Fault ImageFileDevice::Write(std::uint32_t first, std::span<const std::uint8_t> data) {
  std::lock_guard guard(mutex_);
  if (fd_ < 0) return Fault::kNotReady;
  if (read_only_) return Fault::kWriteProtect;
  if (first + data.size() / kSectorBytes > sectors_) return Fault::kGeneralFailure;
  // Nothing is written over another program's work: mtools takes no lock on an image. The
  // times are compared to the nanosecond; a kernel with fine-grained change times (Linux 6.13
  // on, for ext4, xfs, btrfs, tmpfs) gives a write that follows our own look at the file
  // another change time even within the clock's tick. On an older one, a write by another
  // program within the tick of our own last write is not seen here: the medium's look at the
  // boot sector and FAT, before each call, still sees one that changed those.
  struct stat now;
  if (stat(file_.c_str(), &now) != 0 || !seen_->SameContents(now)) {
    Probe();
    return Fault::kChanged;
  }
  std::size_t done = 0;
  Fault fault = Fault::kNone;
  while (done < data.size()) {
    const ssize_t put = pwrite(fd_, data.data() + done, data.size() - done,
                               static_cast<off_t>(first) * kSectorBytes + done);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) {
      fault = put < 0 ? WriteFaultOf(errno) : Fault::kWriteFault;
      break;
    }
    done += put;
  }
  Remember();
  return fault;
}

Fault ImageFileDevice::Flush() {
  std::lock_guard guard(mutex_);
  if (fd_ < 0) return Fault::kNotReady;
  if (read_only_) return Fault::kNone;
  return fdatasync(fd_) == 0 ? Fault::kNone : WriteFaultOf(errno);
}

bool WriteProtected(const std::filesystem::path& file) {
  struct stat now;
  return stat(file.c_str(), &now) == 0 && TabSet(now);
}

bool TakeImageSpace(const std::filesystem::path& file) {
  const int fd = open(file.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat now;
  const bool sized = fstat(fd, &now) == 0 && posix_fallocate(fd, 0, now.st_size) == 0;
  return close(fd) == 0 && sized;
}

bool CreateImageFile(const std::filesystem::path& file, std::uint32_t sectors) {
  if (WriteProtected(file)) return false;
  const int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  const bool sized = posix_fallocate(fd, 0, static_cast<off_t>(sectors) * kSectorBytes) == 0;
  return close(fd) == 0 && sized;
}

}  // namespace platform::block

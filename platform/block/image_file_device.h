// SPDX-License-Identifier: MIT
// A diskette image file (the raw sectors, as `dd` reads them off a floppy) as a block device.
// A missing file is a drive without a medium; a file whose permission bits allow no write (or
// that cannot be opened for writing) is a write-protected medium, for root too: the bits are the
// diskette's tab. Another file put in its place, or the file changed by another program
// (mtools writing to it), is seen by the next Probe() as a changed medium.
//
// While it has the image open, a device holds the image's lock (ImageLock), as an emulator's
// drive does: an image another process holds (an emulator, another machine, quelm-drive at
// work on it) is a drive without a medium, as a diskette in another drive is not in this one,
// and InUse() says so. A device that only looks takes no lock and takes no write.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>

#include "platform/block/block_device.h"

namespace platform::block {

class ImageLock;

class ImageFileDevice : public BlockDevice {
 public:
  enum class Use { kDrive, kLook };
  explicit ImageFileDevice(std::filesystem::path file, Use use = Use::kDrive);
  ~ImageFileDevice() override;
  ImageFileDevice(const ImageFileDevice&) = delete;
  ImageFileDevice& operator=(const ImageFileDevice&) = delete;

  Fault Probe() override;
  std::uint64_t Generation() const override;
  std::uint32_t SectorCount() const override;
  bool ReadOnly() const override;
  Fault Read(std::uint32_t first, std::span<std::uint8_t> out) override;
  // The written pages put onto the host's disk (fdatasync) and dropped from its cache
  // (posix_fadvise DONTNEED), then read: from the disk itself on the host file systems that
  // keep files on a disk, where a direct read would take aligned buffers as well.
  Fault ReadBack(std::uint32_t first, std::span<std::uint8_t> out) override;
  Fault Write(std::uint32_t first, std::span<const std::uint8_t> data) override;
  Fault Flush() override;

  const std::filesystem::path& file() const { return file_; }
  // The last look found the image held by another process.
  bool InUse() const;
  // Lets go of the image (its file and its lock) while it is out of the drive; the next look
  // opens it again, the same medium when nothing changed it meanwhile.
  void Release();

 private:
  struct Seen;
  void Close();
  bool Reopen();
  // Takes the file's present state as our own, after a write of ours.
  void Remember();

  std::filesystem::path file_;
  Use use_;
  // The box lets go of an image from its own thread while a drive's reader may be at it: every
  // call takes this, so the file is never closed under a read (nor its number reused by then).
  mutable std::recursive_mutex mutex_;
  int fd_ = -1;
  std::shared_ptr<ImageLock> lock_;
  bool in_use_ = false;
  bool released_ = false;
  bool read_only_ = false;
  std::uint32_t sectors_ = 0;
  std::uint64_t generation_ = 1;
  std::unique_ptr<Seen> seen_;
};

// Whether the image file's permission bits (a link's target's) allow no write: its tab is set.
bool WriteProtected(const std::filesystem::path& file);
// Gives an image file (a copy that may have holes) all its space on the host now; false when
// the host has not that much room.
bool TakeImageSpace(const std::filesystem::path& file);
// Makes `file` an image of `sectors` zero sectors (replacing what it held, in place: a link is
// written through and the file keeps its permission bits), with its space taken on the host
// now, so that a full host file system is told here and not by a later write. False when it
// cannot be made, and for a write-protected file, which is left alone.
bool CreateImageFile(const std::filesystem::path& file, std::uint32_t sectors);

}  // namespace platform::block

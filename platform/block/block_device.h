// SPDX-License-Identifier: MIT
// A medium seen as 512-byte sectors: a diskette image file, a real floppy drive, or a test's
// faulty stand-in. The file system above it never knows which.
#pragma once

#include <cstdint>
#include <span>

namespace platform::block {

constexpr std::uint32_t kSectorBytes = 512;

// How an access to the medium failed. The DOS services turn each into its critical error.
enum class Fault {
  kNone,
  kNotReady,        // no medium in the drive (or no image file)
  kWriteProtect,    // the medium takes no writes
  kGeneralFailure,  // an I/O error, a short write, a sector past the end
  kWriteFault,      // the host could not store a write (its file system full, an I/O error
                    // under an image file), or (verify on) the medium read back holds other
                    // bytes than were written
  kChanged,         // a write refused: the medium changed since it was last seen (another
                    // program wrote to it); nothing was written, Generation() moved if it is
                    // another medium, and the same write may be tried again
};

// The sectors of a track of a medium of `sectors` sectors (36 at most), 0 for a size that is
// no diskette's. The diskette kinds are the file system's table (fat::SectorsPerTrackOfSize),
// handed down to the devices that work a track at a time.
using TrackLength = int (*)(std::uint32_t sectors);

class BlockDevice {
 public:
  virtual ~BlockDevice() = default;

  // Looks at the drive: kNone while a medium is in it, kNotReady otherwise. Sees a medium that
  // was swapped or changed by another program since the last look, and then moves Generation().
  virtual Fault Probe() = 0;
  // Changes whenever the medium may no longer be the one last seen: another medium, an image
  // rewritten by another program, or a medium that went away in between. Whatever was read
  // from an older generation is stale.
  virtual std::uint64_t Generation() const = 0;
  // Sectors of the medium last probed; 0 when none.
  virtual std::uint32_t SectorCount() const = 0;
  // The medium takes no writes (a write-protect tab, a read-only image).
  virtual bool ReadOnly() const = 0;
  // A medium much slower than a disk (a real floppy drive): worth showing progress for.
  virtual bool Slow() const { return false; }

  // `out` (a whole number of sectors) from sector `first` on. On a fault nothing is promised
  // about `out`.
  virtual Fault Read(std::uint32_t first, std::span<std::uint8_t> out) = 0;
  // As Read, but from the medium itself, past any cache of the host, with what was written
  // before it on the medium first: what a verify of a write compares.
  virtual Fault ReadBack(std::uint32_t first, std::span<std::uint8_t> out) {
    return Read(first, out);
  }
  // `data` (a whole number of sectors) onto sector `first` on; on a fault, any part of it may
  // have been written.
  virtual Fault Write(std::uint32_t first, std::span<const std::uint8_t> data) = 0;
  // Everything written is on the medium when it returns kNone.
  virtual Fault Flush() = 0;
};

}  // namespace platform::block

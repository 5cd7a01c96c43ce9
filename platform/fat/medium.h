// SPDX-License-Identifier: MIT
// The medium under a FAT volume: the device, reached with the fault handler's retries, and what
// the volume holds of it (the boot sector, the layout, the FAT as the medium has it). It reads
// the file system afresh when the device says the medium may have changed, or (but on a slow
// drive) when the boot sector or FAT on the medium are no longer those held; it names media by
// what they hold (content epochs); and after a retry it lets an operation go on only on the
// medium it began on.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <vector>

#include "platform/block/block_device.h"
#include "platform/fat/boot_sector.h"
#include "platform/fat/fat_table.h"
#include "platform/fat/fat_volume.h"

namespace platform::fat {

class Medium {
 public:
  explicit Medium(block::BlockDevice& device) : device_(device) {}

  // Returns the handler it replaces.
  FaultHandler SetFaultHandler(FaultHandler handler);

  // Looks at the device, asking the handler while no medium is in, and reads the file system
  // afresh when none is held or the medium changed: then returns the FAT read, for the
  // chains to work on. Nothing when what is held still stands.
  std::optional<FatTable> Look();
  // Forgets what is held, so that the next look reads the medium afresh: after an operation
  // that failed half done, or to mount anew.
  void Drop() { mounted_ = false; }

  const Layout& layout() const { return layout_; }
  const Sector& boot() const { return boot_; }
  // The device's generation of the medium held.
  std::uint64_t Generation() const { return generation_; }
  // A new number each time a look finds another boot sector or FAT than the ones held, the
  // same one for a medium met before and left unchanged.
  std::uint64_t ContentEpoch() const { return content_epoch_; }

  void Read(std::uint32_t first, std::span<std::uint8_t> out);
  // Writes as Read reads; the sectors held (Hold) among them are held as written.
  void Write(std::uint32_t first, std::span<const std::uint8_t> data);
  // Sectors the volume holds beyond the boot sector and FAT (its folders'): read, or known to
  // be on the medium as `bytes` are, and compared with the medium's, as those are, before an
  // operation goes on after another program changed the medium. Forgotten with the folders,
  // and at a mount.
  void ReadHeld(std::uint32_t first, std::span<std::uint8_t> out);
  void Hold(std::uint32_t first, std::span<const std::uint8_t> bytes);
  void Unhold(std::uint32_t sector) { held_.erase(sector); }
  void UnholdAll() { held_.clear(); }
  // The first FAT copy as the medium holds it.
  std::span<const std::uint8_t> FatOnMedium() const { return fat_on_medium_; }
  // Sectors of the FAT from its sector `first` on, onto every copy; held as the medium's.
  void WriteFat(std::uint32_t first, std::span<const std::uint8_t> piece);
  // The boot sector, written and held as the medium's.
  void WriteBoot(const Sector& boot);
  void Flush();

 private:
  template <typename Io>
  void Access(bool writing, std::uint32_t sector, Io io);
  // After a retry: the medium may have been swapped or changed meanwhile.
  void CheckSameMedium();
  // Whether the medium still holds the boot sector and FAT held here.
  bool Holds();
  FatTable Mount();
  // Remembers the medium held as it was left, and names the one now in.
  void NoteMediumChange(const Sector& boot, const std::vector<std::uint8_t>& fat);

  block::BlockDevice& device_;
  FaultHandler handler_;
  bool mounted_ = false;
  std::uint64_t generation_ = 0;
  std::uint64_t content_epoch_ = 0;
  std::uint64_t epochs_ = 0;
  bool ever_mounted_ = false;
  std::map<std::vector<std::uint8_t>, std::uint64_t> left_;  // the media taken out, as left
  Sector boot_{};
  Layout layout_;
  std::vector<std::uint8_t> fat_on_medium_;  // the first copy as the medium holds it
  std::map<std::uint32_t, Sector> held_;     // the folders' sectors, as the medium holds them
};

}  // namespace platform::fat

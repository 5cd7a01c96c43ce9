// SPDX-License-Identifier: MIT
// The tracks last read off a slow medium (a real floppy drive), each read whole and kept, so
// that the file system's small reads (a directory sector, the next piece of a file) cost no
// turn of the medium each. A few are kept, the least recently used going first. They stay the
// medium's own: a write goes through to the device at once and into the tracks kept; a write
// that fails drops the tracks it touched (any part of it may be on the medium), and everything
// kept goes when the device says the medium may have changed (another generation, a look that
// finds no medium, a write refused because another program changed it). Over a device that is
// not slow (an image file, which the host caches itself) everything passes straight through.
#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <vector>

#include "platform/block/block_device.h"

namespace platform::block {

class TrackCache final : public BlockDevice {
 public:
  static constexpr std::size_t kKeptTracks = 8;

  // `kept` 0 keeps nothing.
  TrackCache(BlockDevice& inner, TrackLength tracks, std::size_t kept = kKeptTracks)
      : inner_(inner), tracks_(tracks), kept_(kept) {}

  Fault Probe() override;
  std::uint64_t Generation() const override { return inner_.Generation(); }
  std::uint32_t SectorCount() const override { return inner_.SectorCount(); }
  bool ReadOnly() const override { return inner_.ReadOnly(); }
  bool Slow() const override { return inner_.Slow(); }
  Fault Read(std::uint32_t first, std::span<std::uint8_t> out) override;
  Fault ReadBack(std::uint32_t first, std::span<std::uint8_t> out) override {
    return inner_.ReadBack(first, out);
  }
  Fault Write(std::uint32_t first, std::span<const std::uint8_t> data) override;
  Fault Flush() override { return inner_.Flush(); }

 private:
  struct Track {
    std::uint32_t number;
    std::vector<std::uint8_t> bytes;
  };
  // The sectors of a track while tracks are kept of the medium now in; 0 to pass through.
  std::uint32_t TrackSectors();
  // The track kept, read whole first when it is not; nullptr when that read failed.
  const Track* Load(std::uint32_t number, std::uint32_t sectors, Fault& fault);
  void Drop() { kept_tracks_.clear(); }

  BlockDevice& inner_;
  TrackLength tracks_;
  std::size_t kept_;
  std::uint64_t generation_ = 0;  // of the tracks kept
  std::list<Track> kept_tracks_;  // the most recently used first
};

}  // namespace platform::block

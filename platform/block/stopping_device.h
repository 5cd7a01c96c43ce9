// SPDX-License-Identifier: MIT
// A medium in memory, for tests, whose writes stop after a given number of sectors, as a
// process killed in the middle of its writes leaves the medium: every sector written before the
// stop is there, every later one is not, and the writer is told nothing (a write call that
// crosses the stop is cut at that sector). It counts the sectors written, so that a test can
// run an operation once to learn how many it writes, then stop it after each of them.
#pragma once

#include <cstdint>
#include <limits>
#include <vector>

#include "platform/block/block_device.h"

namespace platform::block {

class StoppingDevice final : public BlockDevice {
 public:
  static constexpr std::uint64_t kNever = std::numeric_limits<std::uint64_t>::max();

  // `image`: a whole number of sectors. Writes past the first `stop_after` sectors are dropped.
  explicit StoppingDevice(std::vector<std::uint8_t> image, std::uint64_t stop_after = kNever)
      : image_(std::move(image)), stop_after_(stop_after) {}

  const std::vector<std::uint8_t>& image() const { return image_; }
  // Sectors the writer asked to write so far, the dropped ones too.
  std::uint64_t SectorsWritten() const { return written_; }

  Fault Probe() override { return Fault::kNone; }
  std::uint64_t Generation() const override { return 1; }
  std::uint32_t SectorCount() const override {
    return static_cast<std::uint32_t>(image_.size() / kSectorBytes);
  }
  bool ReadOnly() const override { return false; }
  Fault Read(std::uint32_t first, std::span<std::uint8_t> out) override;
  Fault Write(std::uint32_t first, std::span<const std::uint8_t> data) override;
  Fault Flush() override { return Fault::kNone; }

 private:
  std::vector<std::uint8_t> image_;
  std::uint64_t stop_after_;
  std::uint64_t written_ = 0;
};

}  // namespace platform::block

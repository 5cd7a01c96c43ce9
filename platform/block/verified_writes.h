// SPDX-License-Identifier: MIT
// A block device over another that, while verify is on (DOS's VERIFY ON), reads every write
// back from the medium itself and compares it with what was given: a track at a time, so that
// each track written costs the medium one more turn at most. A difference is a write fault,
// for the fault handler's question; Retry writes again. Off, everything passes straight
// through.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/block/block_device.h"

namespace platform::block {

class VerifiedWrites final : public BlockDevice {
 public:
  VerifiedWrites(BlockDevice& inner, TrackLength tracks) : inner_(inner), tracks_(tracks) {}

  void SetVerify(bool on) { verify_ = on; }
  bool Verify() const { return verify_; }

  Fault Probe() override { return inner_.Probe(); }
  std::uint64_t Generation() const override { return inner_.Generation(); }
  std::uint32_t SectorCount() const override { return inner_.SectorCount(); }
  bool ReadOnly() const override { return inner_.ReadOnly(); }
  bool Slow() const override { return inner_.Slow(); }
  Fault Read(std::uint32_t first, std::span<std::uint8_t> out) override {
    return inner_.Read(first, out);
  }
  Fault ReadBack(std::uint32_t first, std::span<std::uint8_t> out) override {
    return inner_.ReadBack(first, out);
  }
  Fault Write(std::uint32_t first, std::span<const std::uint8_t> data) override;
  Fault Flush() override { return inner_.Flush(); }

 private:
  BlockDevice& inner_;
  TrackLength tracks_;
  bool verify_ = false;
  std::vector<std::uint8_t> back_;  // a track read back
};

}  // namespace platform::block

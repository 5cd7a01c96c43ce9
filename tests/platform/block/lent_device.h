// SPDX-License-Identifier: MIT
// A device a test keeps, lent to what takes a device of its own (a FAT drive): every call goes
// to it, so that the test can still make it fail.
#pragma once

#include "platform/block/block_device.h"

namespace platform::testing {

class LentDevice final : public block::BlockDevice {
 public:
  explicit LentDevice(block::BlockDevice& device) : device_(device) {}
  block::Fault Probe() override { return device_.Probe(); }
  std::uint64_t Generation() const override { return device_.Generation(); }
  std::uint32_t SectorCount() const override { return device_.SectorCount(); }
  bool ReadOnly() const override { return device_.ReadOnly(); }
  bool Slow() const override { return device_.Slow(); }
  block::Fault Read(std::uint32_t first, std::span<std::uint8_t> out) override {
    return device_.Read(first, out);
  }
  block::Fault ReadBack(std::uint32_t first, std::span<std::uint8_t> out) override {
    return device_.ReadBack(first, out);
  }
  block::Fault Write(std::uint32_t first, std::span<const std::uint8_t> data) override {
    return device_.Write(first, data);
  }
  block::Fault Flush() override { return device_.Flush(); }

 private:
  block::BlockDevice& device_;
};

}  // namespace platform::testing

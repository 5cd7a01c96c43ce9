// SPDX-License-Identifier: MIT
// A block device over another that is as slow as a real floppy drive, for tests: it says
// Slow(), and every sector read or written moves the machine's clock on by the time such a
// drive takes, so that under virtual time a test sees a tool's progress come as it would.
#pragma once

#include <atomic>
#include <memory>

#include "platform/block/block_device.h"
#include "platform/core/timer.h"

namespace platform::testing {

class SlowDevice final : public block::BlockDevice {
 public:
  // About 50 KB a second.
  static constexpr std::int64_t kSectorMicros = 10'000;

  SlowDevice(std::unique_ptr<block::BlockDevice> inner, Timer& timer)
      : inner_(std::move(inner)), timer_(timer) {}

  // The first read once the clock has reached `micros` fails with `fault`, as a medium that
  // falters once; the reads after it go through.
  void FailOnceAt(std::int64_t micros, block::Fault fault) {
    fault_ = fault;
    fail_at_ = micros;
  }

  block::Fault Probe() override { return inner_->Probe(); }
  std::uint64_t Generation() const override { return inner_->Generation(); }
  std::uint32_t SectorCount() const override { return inner_->SectorCount(); }
  bool ReadOnly() const override { return inner_->ReadOnly(); }
  bool Slow() const override { return true; }
  block::Fault Read(std::uint32_t first, std::span<std::uint8_t> out) override {
    std::int64_t at = fail_at_;
    if (at >= 0 && timer_.NowMicros() >= at && fail_at_.compare_exchange_strong(at, -1))
      return fault_;
    Take(out.size());
    return inner_->Read(first, out);
  }
  block::Fault Write(std::uint32_t first, std::span<const std::uint8_t> data) override {
    Take(data.size());
    return inner_->Write(first, data);
  }
  block::Fault Flush() override { return inner_->Flush(); }

 private:
  void Take(std::size_t bytes) {
    timer_.SleepFor(static_cast<std::int64_t>(bytes / block::kSectorBytes) * kSectorMicros);
  }

  std::unique_ptr<block::BlockDevice> inner_;
  Timer& timer_;
  std::atomic<std::int64_t> fail_at_{-1};  // none when negative
  block::Fault fault_ = block::Fault::kNone;
};

}  // namespace platform::testing

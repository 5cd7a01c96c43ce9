// SPDX-License-Identifier: MIT
// A block device over another that is as slow as a real 3.5" floppy drive, for tests and
// benchmarks: it says Slow(), and every access moves the machine's clock on by the time such a
// drive takes, so that under virtual time a test sees a tool's progress come as it would and a
// benchmark measures what the medium costs. The medium turns five times a second with each
// track's sectors evenly round it, every track's first sector at the same angle (as DOS
// formats a diskette); the head steps 3 ms a cylinder and settles 15 ms after a step. An
// access takes its sectors as they pass under the head, waiting for its first one; a whole
// track is taken from wherever the head is, as a drive with a track buffer takes it: one turn.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <memory>
#include <set>

#include "platform/block/block_device.h"
#include "platform/core/timer.h"
#include "platform/fat/diskette_kind.h"

namespace platform::testing {

class SlowDevice final : public block::BlockDevice {
 public:
  static constexpr std::int64_t kTurnMicros = 200'000;
  static constexpr std::int64_t kStepMicros = 3'000;
  static constexpr std::int64_t kSettleMicros = 15'000;

  SlowDevice(std::unique_ptr<block::BlockDevice> inner, Timer& timer)
      : inner_(std::move(inner)), timer_(timer) {}

  // The first `reads` reads once the clock has reached `micros` fail with `fault`, as a medium
  // that falters for a moment; the reads after them go through. A track cache above that meets
  // the fault reading a whole track reads the sectors asked for alone next: two reads fail
  // then what one read would fail without it.
  void FailAt(std::int64_t micros, block::Fault fault, int reads = 1) {
    fault_ = fault;
    failing_reads_ = reads;
    fail_at_ = micros;
  }

  // The medium's own time for `sectors` sectors: what they take to pass under the head.
  std::int64_t SectorsMicros(std::uint64_t sectors) const {
    return static_cast<std::int64_t>(sectors) * kTurnMicros / Shape().sectors;
  }
  // The sectors read (and read back) and written so far, each once.
  const std::set<std::uint32_t>& SectorsRead() const { return read_; }
  const std::set<std::uint32_t>& SectorsWritten() const { return written_; }
  void ForgetSectors() {
    read_.clear();
    written_.clear();
  }

  block::Fault Probe() override { return inner_->Probe(); }
  std::uint64_t Generation() const override { return inner_->Generation(); }
  std::uint32_t SectorCount() const override { return inner_->SectorCount(); }
  bool ReadOnly() const override { return inner_->ReadOnly(); }
  bool Slow() const override { return true; }
  block::Fault Read(std::uint32_t first, std::span<std::uint8_t> out) override {
    std::int64_t at = fail_at_;
    if (at >= 0 && timer_.NowMicros() >= at) {
      if (--failing_reads_ <= 0) fail_at_.compare_exchange_strong(at, -1);
      return fault_;
    }
    Take(first, out.size(), read_);
    return inner_->Read(first, out);
  }
  block::Fault ReadBack(std::uint32_t first, std::span<std::uint8_t> out) override {
    Take(first, out.size(), read_);
    return inner_->ReadBack(first, out);
  }
  block::Fault Write(std::uint32_t first, std::span<const std::uint8_t> data) override {
    Take(first, data.size(), written_);
    return inner_->Write(first, data);
  }
  block::Fault Flush() override { return inner_->Flush(); }

 private:
  struct Geometry {
    std::uint32_t sectors = 18;  // of a track
    std::uint32_t sides = 2;
  };
  Geometry Shape() const {
    const fat::DisketteKind* kind = fat::KindOfSize(inner_->SectorCount());
    if (!kind) return {};
    return {static_cast<std::uint32_t>(kind->sectors_per_track),
            static_cast<std::uint32_t>(kind->sides)};
  }
  // When sector `index` of a track begins to pass under the head in the turn begun at `turn`.
  std::int64_t SectorStart(std::int64_t turn, std::uint32_t index, std::uint32_t sectors) const {
    return turn + static_cast<std::int64_t>(index) * kTurnMicros / sectors;
  }

  // Moves the clock on by the access's time, track by track.
  void Take(std::uint32_t first, std::size_t bytes, std::set<std::uint32_t>& seen) {
    const Geometry shape = Shape();
    std::uint32_t count = static_cast<std::uint32_t>(bytes / block::kSectorBytes);
    for (std::uint32_t s = 0; s < count; ++s) seen.insert(first + s);
    while (count > 0) {
      const std::int64_t cylinder = first / shape.sectors / shape.sides;
      if (cylinder != cylinder_) {
        timer_.SleepFor(std::abs(cylinder - cylinder_) * kStepMicros + kSettleMicros);
        cylinder_ = cylinder;
      }
      const std::uint32_t index = first % shape.sectors;
      const std::uint32_t taken = std::min(count, shape.sectors - index);
      const std::int64_t now = timer_.NowMicros();
      const std::int64_t turn = now - now % kTurnMicros;
      std::int64_t start = SectorStart(turn, index, shape.sectors);
      if (taken == shape.sectors) {
        std::uint32_t next = 0;
        while (SectorStart(turn, next, shape.sectors) < now) ++next;
        start = SectorStart(turn, next, shape.sectors);
      } else if (start < now) {
        start += kTurnMicros;
      }
      const std::int64_t start_turn = start - start % kTurnMicros;
      timer_.SleepUntil(taken == shape.sectors
                            ? start + kTurnMicros
                            : SectorStart(start_turn, index + taken, shape.sectors));
      first += taken;
      count -= taken;
    }
  }

  std::unique_ptr<block::BlockDevice> inner_;
  Timer& timer_;
  std::atomic<std::int64_t> fail_at_{-1};  // none when negative
  block::Fault fault_ = block::Fault::kNone;
  int failing_reads_ = 0;
  std::int64_t cylinder_ = 0;  // where the head is
  std::set<std::uint32_t> read_;
  std::set<std::uint32_t> written_;
};

}  // namespace platform::testing

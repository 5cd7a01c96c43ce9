// SPDX-License-Identifier: MIT
// A block device over another that fails on purpose, for tests: I/O errors at chosen sectors,
// the medium taken away, a write-protect tab, a write that stops short, a sector that takes a
// write and keeps other bytes, another program's write in the middle of an access.
#pragma once

#include <cstdint>
#include <functional>
#include <map>

#include "platform/block/block_device.h"

namespace platform::block {

class FaultyDevice : public BlockDevice {
 public:
  explicit FaultyDevice(BlockDevice& inner) : inner_(inner) {}

  // The next `times` reads (or writes) that touch `sector` fail with kGeneralFailure, after
  // `after` more that touch it went through; a write that fails so writes the sectors before
  // `sector` first (a short write).
  void FailReads(std::uint32_t sector, int times = 1, int after = 0) {
    read_faults_[sector] = {times, after};
  }
  void FailWrites(std::uint32_t sector, int times = 1, int after = 0) {
    write_faults_[sector] = {times, after};
  }
  // The next `times` writes that touch `sector` report success, but the sector keeps other
  // bytes than those given: the first one with a bit turned, as a weak spot of a medium does.
  void KeepWrongBytes(std::uint32_t sector, int times = 1) { wrong_bytes_[sector] = {times, 0}; }
  // The medium goes (every access: kNotReady) and comes back as a changed medium.
  void TakeMediumAway() { present_ = false; }
  void PutMediumBack();
  void SetReadOnly(bool read_only) { read_only_ = read_only; }
  void ClearFaults();
  // `action` runs once, right before the next write reaches the medium: another program at
  // work on it between what was read and what is written.
  void BeforeNextWrite(std::function<void()> action) { before_write_ = std::move(action); }
  // Accesses that failed on purpose so far.
  int FaultsMet() const { return faults_met_; }

  Fault Probe() override;
  std::uint64_t Generation() const override { return inner_.Generation() + extra_generation_; }
  std::uint32_t SectorCount() const override { return present_ ? inner_.SectorCount() : 0; }
  bool ReadOnly() const override { return read_only_ || inner_.ReadOnly(); }
  bool Slow() const override { return inner_.Slow(); }
  Fault Read(std::uint32_t first, std::span<std::uint8_t> out) override;
  Fault ReadBack(std::uint32_t first, std::span<std::uint8_t> out) override;
  Fault Write(std::uint32_t first, std::span<const std::uint8_t> data) override;
  Fault Flush() override;

 private:
  // The first sector of [first, first + count) with a fault due, or nothing; takes it.
  struct Due {
    int times;
    int after;
  };
  std::uint32_t TakeFault(std::map<std::uint32_t, Due>& faults, std::uint32_t first,
                          std::uint32_t count);

  BlockDevice& inner_;
  std::map<std::uint32_t, Due> read_faults_;
  std::map<std::uint32_t, Due> write_faults_;
  std::map<std::uint32_t, Due> wrong_bytes_;
  bool present_ = true;
  bool read_only_ = false;
  std::uint64_t extra_generation_ = 0;
  std::function<void()> before_write_;
  int faults_met_ = 0;
};

}  // namespace platform::block

// SPDX-License-Identifier: MIT
#include "platform/block/faulty_device.h"

#include <limits>
#include <utility>
#include <vector>

namespace platform::block {
namespace {

constexpr std::uint32_t kNoFault = std::numeric_limits<std::uint32_t>::max();

}  // namespace

void FaultyDevice::PutMediumBack() {
  if (!present_) ++extra_generation_;
  present_ = true;
}

void FaultyDevice::ClearFaults() {
  read_faults_.clear();
  write_faults_.clear();
  wrong_bytes_.clear();
  read_only_ = false;
  PutMediumBack();
}

std::uint32_t FaultyDevice::TakeFault(std::map<std::uint32_t, Due>& faults, std::uint32_t first,
                                      std::uint32_t count) {
  const auto due = faults.lower_bound(first);
  if (due == faults.end() || due->first >= first + count) return kNoFault;
  if (due->second.after > 0) {
    --due->second.after;
    return kNoFault;
  }
  const std::uint32_t sector = due->first;
  if (--due->second.times <= 0) faults.erase(due);
  ++faults_met_;
  return sector;
}

Fault FaultyDevice::Probe() {
  if (!present_) return Fault::kNotReady;
  return inner_.Probe();
}

Fault FaultyDevice::Read(std::uint32_t first, std::span<std::uint8_t> out) {
  if (!present_) return Fault::kNotReady;
  if (TakeFault(read_faults_, first, out.size() / kSectorBytes) != kNoFault)
    return Fault::kGeneralFailure;
  return inner_.Read(first, out);
}

Fault FaultyDevice::ReadBack(std::uint32_t first, std::span<std::uint8_t> out) {
  if (!present_) return Fault::kNotReady;
  if (TakeFault(read_faults_, first, out.size() / kSectorBytes) != kNoFault)
    return Fault::kGeneralFailure;
  return inner_.ReadBack(first, out);
}

Fault FaultyDevice::Write(std::uint32_t first, std::span<const std::uint8_t> data) {
  if (!present_) return Fault::kNotReady;
  if (read_only_) return Fault::kWriteProtect;
  if (before_write_) std::exchange(before_write_, nullptr)();
  const std::uint32_t count = static_cast<std::uint32_t>(data.size() / kSectorBytes);
  const std::uint32_t failing = TakeFault(write_faults_, first, count);
  if (failing == kNoFault) {
    const std::uint32_t weak = TakeFault(wrong_bytes_, first, count);
    if (weak == kNoFault) return inner_.Write(first, data);
    std::vector<std::uint8_t> kept(data.begin(), data.end());
    kept[(weak - first) * kSectorBytes] ^= 0x01;
    return inner_.Write(first, kept);
  }
  if (failing > first) {
    const Fault fault = inner_.Write(first, data.first((failing - first) * kSectorBytes));
    if (fault != Fault::kNone) return fault;
  }
  return Fault::kGeneralFailure;
}

Fault FaultyDevice::Flush() {
  if (!present_) return Fault::kNotReady;
  return inner_.Flush();
}

}  // namespace platform::block

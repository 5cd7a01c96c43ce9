// SPDX-License-Identifier: MIT
// The one clock every wait of the machine goes through (tones, window animation, a tool's
// pause), so that the headless console can make all of them virtual.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>

namespace platform {

class Timer {
 public:
  virtual ~Timer() = default;
  // Microseconds since the machine started.
  virtual std::int64_t NowMicros() = 0;
  // Returns once NowMicros() has reached `micros` (at once when it already has).
  virtual void SleepUntil(std::int64_t micros) = 0;
  void SleepFor(std::int64_t micros) { SleepUntil(NowMicros() + micros); }
  // True when the time is not the host's: nothing waits for it.
  virtual bool Virtual() const { return false; }
};

// Host time: a steady clock and real sleeps.
class RealTimer final : public Timer {
 public:
  RealTimer();
  std::int64_t NowMicros() override;
  void SleepUntil(std::int64_t micros) override;

 private:
  std::chrono::steady_clock::time_point start_;
};

// Virtual time: sleeping only moves the clock on. Threads may share it (a program's workers
// reading a slow drive).
class VirtualTimer final : public Timer {
 public:
  std::int64_t NowMicros() override { return now_; }
  void SleepUntil(std::int64_t micros) override {
    std::int64_t now = now_;
    while (micros > now && !now_.compare_exchange_weak(now, micros)) {
    }
  }
  void Advance(std::int64_t micros) { now_ += micros; }
  bool Virtual() const override { return true; }

 private:
  std::atomic<std::int64_t> now_{0};
};

}  // namespace platform

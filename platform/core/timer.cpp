// SPDX-License-Identifier: MIT
#include "platform/core/timer.h"

#include <thread>

namespace platform {

RealTimer::RealTimer() : start_(std::chrono::steady_clock::now()) {}

std::int64_t RealTimer::NowMicros() {
  return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() -
                                                               start_)
      .count();
}

void RealTimer::SleepUntil(std::int64_t micros) {
  std::this_thread::sleep_until(start_ + std::chrono::microseconds(micros));
}

}  // namespace platform

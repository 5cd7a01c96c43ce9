// SPDX-License-Identifier: MIT
// Bytes for a file descriptor (standard output on a pipe), written in batches instead of one
// write call each: held until they are flushed, too many are held, the holder ends, or `delay`
// has passed since the first byte held (a thread of its own writes them then, so that a person
// watching the pipe still sees each line come).
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "platform/core/timer.h"

namespace platform {

class HeldOutput {
 public:
  HeldOutput(int fd, Timer& timer, std::int64_t delay_micros);
  // Writes what is held.
  ~HeldOutput();
  HeldOutput(const HeldOutput&) = delete;
  HeldOutput& operator=(const HeldOutput&) = delete;

  void Put(std::string_view bytes);
  // Writes what is held, now.
  void Flush();
  // From any thread, as the process ends: writes what is held, unless a write already under
  // way does not end soon (a pipe nobody reads).
  void FlushAtExit();

  // The most held before a write.
  static constexpr std::size_t kMostHeld = 64 * 1024;

 private:
  void WriteHeld();
  void Run();

  int fd_;
  Timer& timer_;
  std::int64_t delay_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::string held_;
  std::int64_t since_ = 0;  // when the first byte held came
  bool stop_ = false;
  std::thread writer_;  // started with the first byte held
};

}  // namespace platform

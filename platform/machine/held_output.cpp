// SPDX-License-Identifier: MIT
#include "platform/machine/held_output.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

namespace platform {
namespace {

// How long a flush at the end waits for a write under way.
constexpr std::chrono::milliseconds kExitPatience{200};

// All of `bytes`, unless the descriptor fails (a closed pipe: nothing more can be shown).
void WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t put = ::write(fd, bytes.data(), bytes.size());
    if (put < 0 && errno == EINTR) continue;
    if (put < 0 && errno == EAGAIN) {
      pollfd ready{fd, POLLOUT, 0};
      ::poll(&ready, 1, 100);
      continue;
    }
    if (put <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(put));
  }
}

}  // namespace

HeldOutput::HeldOutput(int fd, Timer& timer, std::int64_t delay_micros)
    : fd_(fd), timer_(timer), delay_(delay_micros) {}

HeldOutput::~HeldOutput() {
  {
    const std::lock_guard lock(mutex_);
    stop_ = true;
  }
  wake_.notify_one();
  if (writer_.joinable()) writer_.join();
  const std::lock_guard lock(mutex_);
  WriteHeld();
}

void HeldOutput::Put(std::string_view bytes) {
  const std::lock_guard lock(mutex_);
  if (held_.empty()) {
    since_ = timer_.NowMicros();
    if (!writer_.joinable()) writer_ = std::thread([this] { Run(); });
    wake_.notify_one();
  }
  held_ += bytes;
  if (held_.size() >= kMostHeld) WriteHeld();
}

void HeldOutput::Flush() {
  const std::lock_guard lock(mutex_);
  WriteHeld();
}

void HeldOutput::FlushAtExit() {
  // Tried in turn rather than waited for with a timeout: a timed lock is one the thread
  // checker does not see taken, and so reports the write after it as a race.
  const auto until = std::chrono::steady_clock::now() + kExitPatience;
  while (!mutex_.try_lock()) {
    if (std::chrono::steady_clock::now() >= until) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  WriteHeld();
  mutex_.unlock();
}

// With the lock held.
void HeldOutput::WriteHeld() {
  if (held_.empty()) return;
  WriteAll(fd_, held_);
  held_.clear();
}

// The writer's thread: waits for a first byte held, then for its delay to pass.
void HeldOutput::Run() {
  std::unique_lock lock(mutex_);
  while (!stop_) {
    if (held_.empty()) {
      wake_.wait(lock);
      continue;
    }
    const std::int64_t left = since_ + delay_ - timer_.NowMicros();
    if (left <= 0)
      WriteHeld();
    else
      wake_.wait_for(lock, std::chrono::microseconds(left));
  }
}

}  // namespace platform

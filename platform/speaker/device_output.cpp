// SPDX-License-Identifier: MIT
#include "platform/speaker/device_output.h"

#include <signal.h>

#include <array>

#include "platform/speaker/square_wave.h"

namespace platform {
namespace {

constexpr int kRate = 48000;
// Little buffered ahead, so that a tone is heard within a few milliseconds of its start.
constexpr std::chrono::microseconds kLatency{15000};
// A tone is held this much past its end for the note that follows it, which the speaker starts
// only once its timer has woken from waiting: no gap opens between them.
constexpr std::int64_t kFollowMicros = 2000;
// 2.5 ms blocks: a tone's start and end are seen within one block of their time.
constexpr std::size_t kBlock = kRate / 400;

// Signals are the main thread's business (the terminal's handlers, a resize).
std::thread StartWithoutSignals(std::function<void()> body) {
  sigset_t all, previous;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &previous);
  std::thread thread(std::move(body));
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  return thread;
}

}  // namespace

DeviceOutput::DeviceOutput(Timer& timer, Opener open, double volume, DeviceOpening opening)
    : timer_(timer), open_(std::move(open)), volume_(volume) {
  if (opening != DeviceOpening::kAtOnce) return;
  const std::lock_guard<std::mutex> hold(lock_);
  Start();
}

void DeviceOutput::Start() {
  if (!feeder_.joinable()) feeder_ = StartWithoutSignals([this] { Feed(); });
}

DeviceOutput::~DeviceOutput() {
  {
    const std::lock_guard<std::mutex> hold(lock_);
    stopping_ = true;
  }
  changed_.notify_all();
  if (feeder_.joinable()) feeder_.join();
}

void DeviceOutput::Sound(int frequency, std::int64_t, std::int64_t end) {
  {
    const std::lock_guard<std::mutex> hold(lock_);
    Start();
    frequency_ = frequency;
    end_ = end;
    idle_ = false;
  }
  changed_.notify_all();
}

void DeviceOutput::Silence(std::int64_t) {
  {
    const std::lock_guard<std::mutex> hold(lock_);
    frequency_ = 0;
    end_ = 0;
  }
  changed_.notify_all();
}

bool DeviceOutput::Working() {
  const std::lock_guard<std::mutex> hold(lock_);
  return working_;
}

bool DeviceOutput::Idle() {
  const std::lock_guard<std::mutex> hold(lock_);
  return idle_;
}

int DeviceOutput::Current() {
  const std::lock_guard<std::mutex> hold(lock_);
  return timer_.NowMicros() < end_ + kFollowMicros ? frequency_ : 0;
}

void DeviceOutput::Feed() {
  const std::unique_ptr<SoundDevice> device = open_(kRate, kLatency);
  SquareWave wave(kRate, volume_);
  std::array<std::int16_t, kBlock> block;
  std::unique_lock<std::mutex> hold(lock_);
  working_ = device != nullptr;
  while (working_) {
    // Silent and faded out: nothing to feed until the next tone.
    changed_.wait(hold, [&] {
      idle_ = !stopping_ && wave.Silent() && timer_.NowMicros() >= end_;
      return !idle_;
    });
    if (stopping_) break;
    hold.unlock();
    wave.Render(Current(), block);
    const bool played = device->Play(block);
    hold.lock();
    working_ = played;
  }
}

}  // namespace platform

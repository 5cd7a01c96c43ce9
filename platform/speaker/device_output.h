// SPDX-License-Identifier: MIT
// The speaker on the host's sound output. A thread of its own feeds the device in short
// blocks, each the tone that sounds as it is made, and sleeps while the speaker is silent; the
// device is opened on that thread, so that a slow or missing sound server never holds up the
// machine; the thread is started at once or at the first tone.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/core/timer.h"
#include "platform/speaker/sound_device.h"
#include "platform/speaker/tone_output.h"

namespace platform {

class DeviceOutput final : public ToneOutput {
 public:
  using Opener =
      std::function<std::unique_ptr<SoundDevice>(int rate, std::chrono::microseconds latency)>;

  // `timer` must be host time, safe to read from another thread.
  DeviceOutput(Timer& timer, Opener open, double volume,
               DeviceOpening opening = DeviceOpening::kAtOnce);
  ~DeviceOutput() override;

  void Sound(int frequency, std::int64_t start, std::int64_t end) override;
  void Silence(std::int64_t at) override;

  // False once the device failed to open or went away: from then on the tones go nowhere.
  bool Working();
  // True while the feeding thread waits for a tone, feeding the device nothing: the speaker
  // silent and its fade-out played. From a tone's start until then it is false.
  bool Idle();

 private:
  // Starts the feeding thread unless it runs; under the lock.
  void Start();
  void Feed();
  // The frequency sounding now, 0 for none.
  int Current();

  Timer& timer_;
  Opener open_;
  double volume_;
  std::mutex lock_;
  std::condition_variable changed_;
  int frequency_ = 0;
  std::int64_t end_ = 0;
  bool stopping_ = false;
  bool working_ = true;
  bool idle_ = false;
  std::thread feeder_;
};

}  // namespace platform

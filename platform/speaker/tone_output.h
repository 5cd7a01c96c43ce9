// SPDX-License-Identifier: MIT
// Where the speaker's tones are heard: told of each tone as the speaker starts it, on the
// machine's timer.
#pragma once

#include <cstdint>

namespace platform {

// When the host's sound device is opened: at once, so that the first tone is heard on time (a
// person at the keyboard), or at the first tone, so that a run that sounds none never waits for
// a sound server (a script).
enum class DeviceOpening { kAtOnce, kAtFirstTone };

class ToneOutput {
 public:
  virtual ~ToneOutput() = default;
  // `frequency` Hz sounds from `start` until `end` (timer microseconds) unless cut first;
  // it follows the tone before it, which has ended by `start` or ends there.
  virtual void Sound(int frequency, std::int64_t start, std::int64_t end) = 0;
  // The tone sounding at `at`, if any, stops there.
  virtual void Silence(std::int64_t at) = 0;
};

}  // namespace platform

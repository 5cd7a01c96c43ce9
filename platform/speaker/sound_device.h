// SPDX-License-Identifier: MIT
// The host's sound output, 16-bit mono. Its libraries are opened at run time, so that the
// machine starts and runs the same on a host without them or without sound.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <span>

namespace platform {

class SoundDevice {
 public:
  virtual ~SoundDevice() = default;
  // Queues the samples, waiting while the device's buffer is full; false when the device has
  // gone.
  virtual bool Play(std::span<const std::int16_t> samples) = 0;
};

// PulseAudio's simple API (which PipeWire serves as well), else ALSA's default device, with
// about `latency` of buffer; nullptr when neither library is installed or neither answers.
// Says nothing either way.
std::unique_ptr<SoundDevice> OpenSoundDevice(int rate, std::chrono::microseconds latency);

namespace sound {
// The backends, one a library; nullptr when it is missing or does not answer.
std::unique_ptr<SoundDevice> OpenPulse(int rate, std::chrono::microseconds latency);
std::unique_ptr<SoundDevice> OpenAlsa(int rate, std::chrono::microseconds latency);
// A library of the host, loaded once and kept for the life of the process (sound libraries
// do not all survive being unloaded); nullptr when it is not installed.
void* HostLibrary(const char* soname);
// Looks a function up in a library from HostLibrary; false when it is not there.
bool FindFunction(void* library, const char* name, void** function);
template <typename Function>
bool Find(void* library, const char* name, Function& function) {
  void* found = nullptr;
  const bool there = FindFunction(library, name, &found);
  function = reinterpret_cast<Function>(found);
  return there;
}
}  // namespace sound

}  // namespace platform

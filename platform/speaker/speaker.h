// SPDX-License-Identifier: MIT
// The PC speaker: tones measured in PC clock ticks (18.2 a second) on the machine's timer,
// played one after another on its output (the host's sound, the bell, a WAV file, or none),
// and the standard beep, which is the bell. Every tone and beep is also reported as an event
// line ("tone FREQ TICKS", "beep") for logs and tests.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

#include "platform/core/timer.h"
#include "platform/speaker/speaker_setting.h"
#include "platform/speaker/tone_output.h"

namespace platform {

class Speaker {
 public:
  using EventSink = std::function<void(std::string_view)>;
  static constexpr double kTicksPerSecond = 18.2;

  explicit Speaker(Timer& timer, DeviceOpening opening = DeviceOpening::kAtOnce);
  ~Speaker();
  Speaker(const Speaker&) = delete;
  Speaker& operator=(const Speaker&) = delete;

  // Sends the tones where the setting says. On a virtual timer nothing plays in host time,
  // so auto is silent there; a WAV file takes the tones at the timer's time either way.
  // Throws std::runtime_error when the WAV file cannot be made.
  void Connect(const SpeakerSetting& setting);
  void SetOutput(std::unique_ptr<ToneOutput> output) { output_ = std::move(output); }

  // Starts a tone and returns; a tone still sounding is first waited for. Frequency 0 ends
  // the tone at once and returns at once (its duration is not used).
  void PlayTone(int frequency, double ticks);
  void Beep();

  void SetEventSink(EventSink sink) { sink_ = std::move(sink); }
  // What makes the beep heard (the terminal bell); none by default.
  void SetBell(std::function<void()> bell) { bell_ = std::move(bell); }

  bool Sounding() const { return timer_.NowMicros() < tone_end_; }
  // Timer time at which the current tone ends.
  std::int64_t ToneEnd() const { return tone_end_; }

 private:
  void Report(std::string_view event) const;

  Timer& timer_;
  DeviceOpening opening_;
  std::int64_t tone_end_ = 0;
  EventSink sink_;
  std::function<void()> bell_;
  std::unique_ptr<ToneOutput> output_;
};

// Microseconds of a duration in PC clock ticks (0 for a negative or invalid duration).
std::int64_t TicksToMicros(double ticks);

}  // namespace platform

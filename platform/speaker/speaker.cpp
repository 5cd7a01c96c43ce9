// SPDX-License-Identifier: MIT
#include "platform/speaker/speaker.h"

#include <charconv>
#include <cmath>
#include <string>

#include "platform/speaker/device_output.h"
#include "platform/speaker/wav_output.h"

namespace platform {
namespace {

// The duration as it was given: 1, 2, 0.5 ...
std::string FormatTicks(double ticks) {
  char buffer[32];
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, ticks).ptr;
  return std::string(buffer, end);
}

// A square wave at full height is harsh; the PC's speaker was small.
constexpr double kSoftVolume = 0.12;

// The terminal bell once for each tone.
class BellOutput final : public ToneOutput {
 public:
  explicit BellOutput(const std::function<void()>& bell) : bell_(bell) {}
  void Sound(int frequency, std::int64_t, std::int64_t) override {
    if (frequency > 0 && bell_) bell_();
  }
  void Silence(std::int64_t) override {}

 private:
  const std::function<void()>& bell_;
};

}  // namespace

Speaker::Speaker(Timer& timer, DeviceOpening opening) : timer_(timer), opening_(opening) {}

Speaker::~Speaker() = default;

void Speaker::Connect(const SpeakerSetting& setting) {
  using Kind = SpeakerSetting::Kind;
  switch (setting.kind) {
    case Kind::kOff:
      output_.reset();
      return;
    case Kind::kBell:
      output_ = std::make_unique<BellOutput>(bell_);
      return;
    case Kind::kWav:
      output_ = std::make_unique<WavOutput>(setting.file, kSoftVolume);
      return;
    case Kind::kAuto:
      output_.reset();
      if (!timer_.Virtual())
        output_ = std::make_unique<DeviceOutput>(timer_, OpenSoundDevice, kSoftVolume, opening_);
      return;
  }
}

std::int64_t TicksToMicros(double ticks) {
  if (!(ticks > 0) || !std::isfinite(ticks)) return 0;
  return std::llround(ticks * 1e6 / Speaker::kTicksPerSecond);
}

void Speaker::PlayTone(int frequency, double ticks) {
  Report("tone " + std::to_string(frequency) + " " + FormatTicks(ticks));
  const std::int64_t now = timer_.NowMicros();
  if (frequency == 0) {
    tone_end_ = now;
    if (output_) output_->Silence(now);
    return;
  }
  timer_.SleepUntil(tone_end_);
  const std::int64_t start = timer_.NowMicros();
  tone_end_ = start + TicksToMicros(ticks);
  if (output_) output_->Sound(frequency, start, tone_end_);
}

void Speaker::Beep() {
  Report("beep");
  if (bell_) bell_();
}

void Speaker::Report(std::string_view event) const {
  if (sink_) sink_(event);
}

}  // namespace platform

#include "platform/speaker/speaker.h"

#include <charconv>
#include <cmath>
#include <string>

namespace platform {
namespace {

// The duration as it was given: 1, 2, 0.5 ...
std::string FormatTicks(double ticks) {
  char buffer[32];
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, ticks).ptr;
  return std::string(buffer, end);
}

}  // namespace

std::int64_t TicksToMicros(double ticks) {
  if (!(ticks > 0) || !std::isfinite(ticks)) return 0;
  return std::llround(ticks * 1e6 / Speaker::kTicksPerSecond);
}

void Speaker::PlayTone(int frequency, double ticks) {
  Report("tone " + std::to_string(frequency) + " " + FormatTicks(ticks));
  const std::int64_t now = timer_.NowMicros();
  if (frequency == 0) {
    tone_end_ = now;
    return;
  }
  timer_.SleepUntil(tone_end_);
  tone_end_ = timer_.NowMicros() + TicksToMicros(ticks);
}

void Speaker::Beep() {
  Report("beep");
  if (bell_) bell_();
}

void Speaker::Report(std::string_view event) const {
  if (sink_) sink_(event);
}

}  // namespace platform

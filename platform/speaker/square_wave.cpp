// SPDX-License-Identifier: MIT
#include "platform/speaker/square_wave.h"

#include <algorithm>
#include <cmath>

namespace platform {
namespace {

constexpr double kFadeSeconds = 0.003;

}  // namespace

SquareWave::SquareWave(int rate, double volume)
    : rate_(rate), height_(volume * 32767), fade_step_(1 / (kFadeSeconds * rate)) {}

void SquareWave::Render(int frequency, std::span<std::int16_t> out) {
  const bool audible = frequency > 0 && 2 * frequency < rate_;
  if (audible) sounding_ = frequency;
  const double step = static_cast<double>(sounding_) / rate_;
  for (std::int16_t& sample : out) {
    gain_ = audible ? std::min(1.0, gain_ + fade_step_) : std::max(0.0, gain_ - fade_step_);
    if (gain_ == 0) {
      sample = 0;
      continue;
    }
    phase_ += step;
    phase_ -= std::floor(phase_);
    const double level = (phase_ < 0.5 ? 1 : -1) * gain_ * height_;
    sample = static_cast<std::int16_t>(std::lround(level));
  }
}

}  // namespace platform

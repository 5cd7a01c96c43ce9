// SPDX-License-Identifier: MIT
// The speaker's sound as samples: a square wave at the tone's frequency, 16-bit mono. The
// phase runs on from one note into the next, so that a change of note makes no jump, and the
// sound fades in and out over a few milliseconds, so that starting or stopping makes no click.
#pragma once

#include <cstdint>
#include <span>

namespace platform {

class SquareWave {
 public:
  // `volume` is the wave's height as a share of the full 16-bit range.
  SquareWave(int rate, double volume);

  // Fills `out` with the next samples of `frequency` Hz; 0 (or a frequency the rate cannot
  // carry) is silence.
  void Render(int frequency, std::span<std::int16_t> out);
  // True once a silence has faded out completely.
  bool Silent() const { return gain_ == 0; }
  int rate() const { return rate_; }

 private:
  int rate_;
  double height_;
  double fade_step_;
  double phase_ = 0;  // in periods, 0 to 1
  double gain_ = 0;   // the fade, 0 to 1
  int sounding_ = 0;  // the frequency the fade-out keeps
};

}  // namespace platform

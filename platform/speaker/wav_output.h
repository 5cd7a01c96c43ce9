// SPDX-License-Identifier: MIT
// The speaker into a WAV file (16-bit mono PCM): every tone at its time on the machine's
// timer, silence between, so that a test can measure what would have been heard. Each tone is
// in the file, whole, as soon as it starts (a cut takes the rest back), so that the file is a
// complete WAV file however the machine ends.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

#include "platform/speaker/square_wave.h"
#include "platform/speaker/tone_output.h"

namespace platform {

class WavOutput final : public ToneOutput {
 public:
  static constexpr int kRate = 22050;

  // Throws std::runtime_error when the file cannot be made.
  WavOutput(const std::filesystem::path& file, double volume);
  ~WavOutput() override;
  WavOutput(const WavOutput&) = delete;
  WavOutput& operator=(const WavOutput&) = delete;

  void Sound(int frequency, std::int64_t start, std::int64_t end) override;
  void Silence(std::int64_t at) override;

 private:
  struct Tone {
    int frequency;
    std::int64_t start, end;  // samples
    SquareWave wave;          // as the tone began
  };
  static std::int64_t SampleAt(std::int64_t micros);
  // Writes `count` samples of `frequency` at the end of the file.
  void Append(int frequency, std::int64_t count);
  // The file ends after `samples`, and its header says so.
  void EndAt(std::int64_t samples);

  int fd_;
  SquareWave wave_;
  std::optional<Tone> tone_;  // the last tone started
  std::int64_t written_ = 0;  // samples in the file
};

}  // namespace platform

// The speaker into a WAV file (16-bit mono PCM): every tone at its time on the machine's
// timer, silence between, so that a test can measure what would have been heard. The file is
// a whole WAV file after every tone; it ends just after the last tone.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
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

  void Sound(int frequency, std::int64_t start, std::int64_t end) override;
  void Silence(std::int64_t at) override;

 private:
  struct Tone {
    int frequency;
    std::int64_t start, end;  // samples
  };
  static std::int64_t SampleAt(std::int64_t micros);
  // Writes the samples up to `sample`: what is before it can no longer change.
  void RenderUntil(std::int64_t sample);
  void Append(int frequency, std::int64_t count);
  void UpdateSizes();

  std::ofstream file_;
  SquareWave wave_;
  std::optional<Tone> tone_;
  std::int64_t written_ = 0;  // samples in the file
};

}  // namespace platform

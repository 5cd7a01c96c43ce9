#include "platform/speaker/wav_output.h"

#include <algorithm>
#include <array>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace platform {
namespace {

constexpr std::int64_t kHeaderBytes = 44;
constexpr std::int64_t kBytesPerSample = 2;
// RIFF sizes are 32-bit: the file stops growing before they would overflow.
constexpr std::int64_t kMostSamples = (0xFFFFFFFFLL - kHeaderBytes) / kBytesPerSample;

void PutLittleEndian(std::string& out, std::uint32_t value, int bytes) {
  for (int k = 0; k < bytes; ++k) out.push_back(static_cast<char>((value >> (8 * k)) & 0xFF));
}

std::string Header(std::int64_t samples) {
  const auto data = static_cast<std::uint32_t>(samples * kBytesPerSample);
  std::string header = "RIFF";
  PutLittleEndian(header, data + kHeaderBytes - 8, 4);
  header += "WAVEfmt ";
  PutLittleEndian(header, 16, 4);  // the format chunk's size
  PutLittleEndian(header, 1, 2);   // PCM
  PutLittleEndian(header, 1, 2);   // mono
  PutLittleEndian(header, WavOutput::kRate, 4);
  PutLittleEndian(header, WavOutput::kRate * kBytesPerSample, 4);
  PutLittleEndian(header, kBytesPerSample, 2);
  PutLittleEndian(header, 16, 2);  // bits a sample
  header += "data";
  PutLittleEndian(header, data, 4);
  return header;
}

}  // namespace

WavOutput::WavOutput(const std::filesystem::path& file, double volume)
    : file_(file, std::ios::binary | std::ios::trunc), wave_(kRate, volume) {
  if (!file_) throw std::runtime_error("cannot write the WAV file " + file.string());
  const std::string header = Header(0);
  file_.write(header.data(), static_cast<std::streamsize>(header.size()));
  file_.flush();
}

WavOutput::~WavOutput() {
  // The last tone, then room for its fade-out.
  if (tone_) RenderUntil(tone_->end + kRate / 100);
  UpdateSizes();
}

std::int64_t WavOutput::SampleAt(std::int64_t micros) {
  return (std::max<std::int64_t>(micros, 0) * kRate + 500000) / 1000000;
}

void WavOutput::Sound(int frequency, std::int64_t start, std::int64_t end) {
  RenderUntil(SampleAt(start));
  tone_ = Tone{frequency, SampleAt(start), SampleAt(end)};
  UpdateSizes();
}

void WavOutput::Silence(std::int64_t at) {
  RenderUntil(SampleAt(at));
  tone_.reset();
  UpdateSizes();
}

void WavOutput::RenderUntil(std::int64_t sample) {
  if (tone_ && written_ < tone_->end) {
    Append(0, tone_->start - written_);
    Append(tone_->frequency, std::min(sample, tone_->end) - written_);
  }
  Append(0, sample - written_);
}

void WavOutput::Append(int frequency, std::int64_t count) {
  count = std::min(count, kMostSamples - written_);
  std::array<std::int16_t, 1024> samples;
  for (; count > 0;) {
    const auto n = static_cast<std::size_t>(std::min<std::int64_t>(count, samples.size()));
    wave_.Render(frequency, std::span(samples.data(), n));
    std::string bytes;
    for (std::size_t k = 0; k < n; ++k)
      PutLittleEndian(bytes, static_cast<std::uint16_t>(samples[k]), 2);
    file_.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    written_ += static_cast<std::int64_t>(n);
    count -= static_cast<std::int64_t>(n);
  }
}

void WavOutput::UpdateSizes() {
  const std::string header = Header(written_);
  file_.seekp(0);
  file_.write(header.data(), static_cast<std::streamsize>(header.size()));
  file_.seekp(0, std::ios::end);
  file_.flush();
}

}  // namespace platform

// SPDX-License-Identifier: MIT
#include "platform/speaker/wav_output.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <stdexcept>
#include <string>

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

void WriteAt(int fd, const std::string& bytes, std::int64_t offset) {
  for (std::size_t done = 0; done < bytes.size();) {
    const ssize_t put = ::pwrite(fd, bytes.data() + done, bytes.size() - done,
                                 static_cast<off_t>(offset + static_cast<std::int64_t>(done)));
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return;
    done += static_cast<std::size_t>(put);
  }
}

}  // namespace

WavOutput::WavOutput(const std::filesystem::path& file, double volume)
    : fd_(::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644)),
      wave_(kRate, volume) {
  if (fd_ < 0) throw std::runtime_error("cannot write the WAV file " + file.string());
  EndAt(0);
}

WavOutput::~WavOutput() {
  // Room for the last tone's fade-out.
  Append(0, kRate / 100);
  EndAt(written_);
  ::close(fd_);
}

std::int64_t WavOutput::SampleAt(std::int64_t micros) {
  return (std::max<std::int64_t>(micros, 0) * kRate + 500000) / 1000000;
}

void WavOutput::Sound(int frequency, std::int64_t start, std::int64_t end) {
  const std::int64_t first = SampleAt(start);
  Append(0, first - written_);
  tone_ = Tone{frequency, first, SampleAt(end), wave_};
  Append(frequency, tone_->end - written_);
  EndAt(written_);
}

// The tone is made again from its start up to the cut, and the file ends there.
void WavOutput::Silence(std::int64_t at) {
  const std::int64_t cut = SampleAt(at);
  if (tone_ && cut < tone_->end) {
    wave_ = tone_->wave;
    written_ = std::min(written_, tone_->start);
    Append(tone_->frequency, cut - written_);
    EndAt(written_);
  }
  tone_.reset();
}

void WavOutput::Append(int frequency, std::int64_t count) {
  count = std::min(count, kMostSamples - written_);
  std::array<std::int16_t, 1024> samples;
  while (count > 0) {
    const auto n = static_cast<std::size_t>(std::min<std::int64_t>(count, samples.size()));
    wave_.Render(frequency, std::span(samples.data(), n));
    std::string bytes;
    for (std::size_t k = 0; k < n; ++k)
      PutLittleEndian(bytes, static_cast<std::uint16_t>(samples[k]), 2);
    // A full disk costs the file its sound, never the machine its run.
    WriteAt(fd_, bytes, kHeaderBytes + written_ * kBytesPerSample);
    written_ += static_cast<std::int64_t>(n);
    count -= static_cast<std::int64_t>(n);
  }
}

void WavOutput::EndAt(std::int64_t samples) {
  written_ = samples;
  WriteAt(fd_, Header(samples), 0);
  // Should the file not shrink, its header still says where the sound ends.
  [[maybe_unused]] const int cut = ::ftruncate(fd_, kHeaderBytes + samples * kBytesPerSample);
}

}  // namespace platform

// SPDX-License-Identifier: MIT
// Reads back what a WAV file of the speaker would sound like: the runs of sound and silence,
// and within a run of sound each note, found from the square wave's edges, with its frequency
// and length.
#pragma once

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace wavtones {

struct Wav {
  int rate = 0;
  std::vector<std::int16_t> samples;
};

// 16-bit mono PCM with the plain 44-byte header, sizes as the header states them.
inline Wav ReadWav(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  const auto u32 = [&](std::size_t at) {
    std::uint32_t v = 0;
    for (int k = 3; k >= 0; --k) v = v << 8 | static_cast<unsigned char>(bytes.at(at + k));
    return v;
  };
  if (bytes.size() < 44 || bytes.compare(0, 4, "RIFF") != 0 ||
      bytes.compare(8, 8, "WAVEfmt ") != 0 || bytes.compare(36, 4, "data") != 0 ||
      u32(4) != bytes.size() - 8 || u32(40) != bytes.size() - 44)
    throw std::runtime_error("not a whole WAV file: " + file.string());
  Wav wav{static_cast<int>(u32(24)), {}};
  for (std::size_t at = 44; at + 1 < bytes.size(); at += 2)
    wav.samples.push_back(static_cast<std::int16_t>(
        static_cast<unsigned char>(bytes[at]) | static_cast<unsigned char>(bytes[at + 1]) << 8));
  return wav;
}

struct Note {
  double frequency;
  double start_ms, length_ms;
};

// Runs of non-zero samples, as [first, end) sample ranges; the wave is never 0 while it sounds.
inline std::vector<std::pair<std::size_t, std::size_t>> SoundRuns(const Wav& wav) {
  std::vector<std::pair<std::size_t, std::size_t>> runs;
  for (std::size_t k = 0; k < wav.samples.size();) {
    if (wav.samples[k] == 0) {
      ++k;
      continue;
    }
    const std::size_t first = k;
    while (k < wav.samples.size() && wav.samples[k] != 0) ++k;
    runs.emplace_back(first, k);
  }
  return runs;
}

// Each note of each run: consecutive half periods of about the same length make one note; a
// half period at a change of note belongs to neither and is left out.
inline std::vector<Note> Notes(const Wav& wav) {
  const double ms = 1000.0 / wav.rate;
  std::vector<Note> notes;
  for (const auto& [first, end] : SoundRuns(wav)) {
    std::vector<std::size_t> edges{first};
    for (std::size_t k = first + 1; k < end; ++k)
      if ((wav.samples[k] > 0) != (wav.samples[k - 1] > 0)) edges.push_back(k);
    edges.push_back(end);
    std::vector<std::vector<double>> groups;  // half-period lengths
    for (std::size_t k = 1; k < edges.size(); ++k) {
      const double half = static_cast<double>(edges[k] - edges[k - 1]);
      const bool same = !groups.empty() && !groups.back().empty() &&
                        std::abs(half - groups.back().back()) <= 1.5 + 0.03 * half;
      if (same)
        groups.back().push_back(half);
      else
        groups.push_back({half});
    }
    double at = static_cast<double>(first);
    for (const auto& group : groups) {
      double length = 0;
      for (double half : group) length += half;
      // The inner half periods give the frequency; the first and last may be cut.
      if (group.size() >= 4) {
        double inner = 0;
        for (std::size_t k = 1; k + 1 < group.size(); ++k) inner += group[k];
        notes.push_back(
            {wav.rate / (2 * inner / static_cast<double>(group.size() - 2)), at * ms, length * ms});
      }
      at += length;
    }
  }
  return notes;
}

}  // namespace wavtones

// SPDX-License-Identifier: MIT
// Test data: text, random and mixed bytes.
#pragma once

#include <random>
#include <string>

namespace platform::programs::samples {

inline std::string Random(std::size_t size, unsigned seed) {
  std::mt19937 engine(seed);
  std::string out(size, '\0');
  for (char& c : out) c = static_cast<char>(engine());
  return out;
}

// Words drawn at random from a small vocabulary: compressible, but not trivially.
inline std::string Text(std::size_t size) {
  static const char* const kWords[] = {"backup ",   "diskette ", "archive ",  "restore ",
                                       "the ",      "of ",       "drive ",    "files ",
                                       "compress ", "and ",      "daily\r\n", "QUELM "};
  std::mt19937 engine(7);
  std::string out;
  while (out.size() < size) out += kWords[engine() % 12];
  out.resize(size);
  return out;
}

inline std::string Mixed(std::size_t size) {
  std::string out;
  for (unsigned part = 0; out.size() < size; ++part)
    out += part % 2 ? Random(100000, part) : Text(150000);
  out.resize(size);
  return out;
}

}  // namespace platform::programs::samples

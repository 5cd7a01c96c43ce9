// SPDX-License-Identifier: MIT
// The PC text screen's cell model: 80 x 25 cells of a CP437 code and a colour attribute.
#pragma once

#include <array>
#include <cstdint>

namespace platform {

constexpr int kRows = 25;
constexpr int kColumns = 80;
constexpr int kPages = 3;

struct Cell {
  std::uint8_t ch = ' ';
  std::uint8_t attr = 0x07;
  friend bool operator==(const Cell&, const Cell&) = default;
};

// One page of cells, row-major, index (row - 1) * kColumns + (column - 1).
using Page = std::array<Cell, kRows * kColumns>;

constexpr int CellIndex(int row, int column) { return (row - 1) * kColumns + (column - 1); }

// Attribute byte: (background AND 7) x 16, plus 128 for a blinking foreground (16 to 31),
// plus (foreground AND 15).
constexpr std::uint8_t Attribute(int foreground, int background) {
  return static_cast<std::uint8_t>(((background & 7) << 4) | (foreground >= 16 ? 0x80 : 0) |
                                   (foreground & 15));
}

}  // namespace platform

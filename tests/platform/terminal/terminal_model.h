// SPDX-License-Identifier: MIT
// A small model of an ANSI terminal for the renderer's tests: it applies cursor moves,
// clearing, SGR attributes and UTF-8 text (with the pending wrap at the right margin) to a
// grid, so a test can compare what the terminal would show with the page.
#pragma once

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "platform/terminal/renderer.h"

namespace test_terminal {

struct ModelCell {
  std::string glyph = " ";
  platform::terminal::Style style;
  friend bool operator==(const ModelCell&, const ModelCell&) = default;
};

class TerminalModel {
 public:
  TerminalModel(int rows, int columns) : rows_(rows), columns_(columns), cells_(rows * columns) {}

  void Apply(std::string_view bytes) {
    writes_.assign(cells_.size(), 0);
    for (std::size_t i = 0; i < bytes.size();)
      i = bytes[i] == '\x1b' ? Escape(bytes, i) : Text(bytes, i);
  }

  const ModelCell& At(int row, int column) const { return cells_[row * columns_ + column]; }
  int cursor_row() const { return row_; }
  int cursor_column() const { return column_; }
  bool cursor_visible() const { return cursor_visible_; }
  int cursor_style() const { return cursor_style_; }
  int scrolls() const { return scrolls_; }
  // How often the last Apply wrote a cell at most.
  int most_writes() const { return *std::max_element(writes_.begin(), writes_.end()); }

 private:
  std::size_t Escape(std::string_view bytes, std::size_t i) {
    std::size_t end = i + 2;
    while (end < bytes.size() && !(bytes[end] >= 0x40 && bytes[end] <= 0x7e)) ++end;
    const std::string params(bytes.substr(i + 2, end - i - 2));
    Control(params, bytes[end]);
    return end + 1;
  }

  void Control(const std::string& params, char final) {
    std::vector<int> numbers;
    std::string digits;
    for (char c : params + ";") {
      if (c == ';') {
        numbers.push_back(digits.empty() ? 0 : std::stoi(digits));
        digits.clear();
      } else if (c >= '0' && c <= '9') {
        digits += c;
      }
    }
    if (final == 'H') {
      row_ = numbers.size() > 0 && numbers[0] > 0 ? numbers[0] - 1 : 0;
      column_ = numbers.size() > 1 && numbers[1] > 0 ? numbers[1] - 1 : 0;
      wrap_pending_ = false;
    } else if (final == 'J') {
      for (ModelCell& cell : cells_) cell = ModelCell{" ", style_};
    } else if (final == 'm') {
      for (int n : numbers) Sgr(n);
    } else if (final == 'q') {
      cursor_style_ = numbers.empty() ? 0 : numbers[0];
    } else if ((final == 'h' || final == 'l') && params == "?25") {
      cursor_visible_ = final == 'h';
    }
  }

  void Sgr(int n) {
    if (n == 0)
      style_ = platform::terminal::Style{};
    else if (n == 1)
      style_.bold = true;
    else if (n == 5)
      style_.blink = true;
    else if (n == 7)
      style_.reverse = true;
    else if (n >= 30 && n <= 37)
      style_.foreground = n - 30;
    else if (n >= 90 && n <= 97)
      style_.foreground = n - 90 + 8;
    else if (n >= 40 && n <= 47)
      style_.background = n - 40;
  }

  std::size_t Text(std::string_view bytes, std::size_t i) {
    std::size_t length = 1;
    const unsigned char lead = static_cast<unsigned char>(bytes[i]);
    if (lead >= 0xf0)
      length = 4;
    else if (lead >= 0xe0)
      length = 3;
    else if (lead >= 0xc0)
      length = 2;
    if (wrap_pending_) {
      wrap_pending_ = false;
      column_ = 0;
      if (++row_ == rows_) {
        ++scrolls_;
        row_ = rows_ - 1;
      }
    }
    cells_[row_ * columns_ + column_] = ModelCell{std::string(bytes.substr(i, length)), style_};
    ++writes_[row_ * columns_ + column_];
    if (column_ + 1 < columns_)
      ++column_;
    else
      wrap_pending_ = true;
    return i + length;
  }

  int rows_;
  int columns_;
  std::vector<ModelCell> cells_;
  std::vector<int> writes_;
  int row_ = 0;
  int column_ = 0;
  bool wrap_pending_ = false;
  platform::terminal::Style style_;
  bool cursor_visible_ = true;
  int cursor_style_ = 0;
  int scrolls_ = 0;
};

}  // namespace test_terminal

// SPDX-License-Identifier: MIT
#include "platform/screen/screen.h"

#include <algorithm>

namespace platform {
namespace {

void BlankRow(Page& page, int row, int left, int right, std::uint8_t attribute) {
  std::fill(page.begin() + CellIndex(row, left), page.begin() + CellIndex(row, right) + 1,
            Cell{' ', attribute});
}

void CopyRow(Page& page, int from, int to, int left, int right) {
  std::copy(page.begin() + CellIndex(from, left), page.begin() + CellIndex(from, right) + 1,
            page.begin() + CellIndex(to, left));
}

// Rows to move, or 0 when the whole rectangle is to be blanked.
int MovedRows(int top, int bottom, int lines) {
  const int height = bottom - top + 1;
  return lines <= 0 || lines >= height ? 0 : height - lines;
}

}  // namespace

Screen::Screen() {
  for (Page& page : pages_) page.fill(Cell{});
}

void Screen::SetPages(int active, int visible) {
  active_ = active;
  visible_ = visible;
}

void Screen::MoveCursor(int row, int column) {
  wrap_pending_ = false;
  row_ = row;
  column_ = column;
}

void Screen::SetCursorShape(int start, int stop) {
  cursor_start_ = start;
  cursor_stop_ = stop;
}

void Screen::SetColors(int foreground, int background) {
  foreground_ = foreground;
  background_ = background;
}

void Screen::Put(std::uint8_t ch) {
  if (wrap_pending_) NewLine();
  ActivePage()[CellIndex(row_, column_)] = Cell{ch, attribute()};
  if (column_ < kColumns) {
    ++column_;
  } else if (row_ < kRows) {
    NewLine();
  } else {
    wrap_pending_ = true;
  }
}

void Screen::NewLine() {
  wrap_pending_ = false;
  column_ = 1;
  if (row_ < kRows) {
    ++row_;
    return;
  }
  ScrollUp(active_, 1, 1, kColumns, kRows, 1, attribute());
}

void Screen::ClearActive() {
  ActivePage().fill(Cell{' ', attribute()});
  MoveCursor(1, 1);
}

void Screen::ScrollUp(int page, int left, int top, int right, int bottom, int lines,
                      std::uint8_t attribute) {
  Page& cells = pages_[page];
  const int moved = MovedRows(top, bottom, lines);
  for (int row = top; row < top + moved; ++row) CopyRow(cells, row + lines, row, left, right);
  for (int row = top + moved; row <= bottom; ++row) BlankRow(cells, row, left, right, attribute);
}

void Screen::ScrollDown(int page, int left, int top, int right, int bottom, int lines,
                        std::uint8_t attribute) {
  Page& cells = pages_[page];
  const int moved = MovedRows(top, bottom, lines);
  for (int row = bottom; row > bottom - moved; --row) CopyRow(cells, row - lines, row, left, right);
  for (int row = top; row <= bottom - moved; ++row) BlankRow(cells, row, left, right, attribute);
}

}  // namespace platform

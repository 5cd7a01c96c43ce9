// SPDX-License-Identifier: MIT
// The PC's text display: three pages of 80 x 25 cells, which page receives output and which
// is shown, one cursor (position, visibility, scan-line shape) and the current colours.
// The program's Console and the teletype of DOS programs share this one state. Arguments are
// trusted here; the Console checks the program's values before they arrive.
#pragma once

#include <array>
#include <cstdint>

#include "platform/core/cells.h"

namespace platform {

class Screen {
 public:
  Screen();

  Page& page(int number) { return pages_[number]; }
  const Page& page(int number) const { return pages_[number]; }
  Page& ActivePage() { return pages_[active_]; }
  const Page& VisiblePage() const { return pages_[visible_]; }

  int active() const { return active_; }
  int visible() const { return visible_; }
  void SetPages(int active, int visible);

  int row() const { return row_; }
  int column() const { return column_; }
  void MoveCursor(int row, int column);
  bool cursor_visible() const { return cursor_visible_; }
  void SetCursorVisible(bool visible) { cursor_visible_ = visible; }
  int cursor_start() const { return cursor_start_; }
  int cursor_stop() const { return cursor_stop_; }
  void SetCursorShape(int start, int stop);

  int foreground() const { return foreground_; }
  int background() const { return background_; }
  void SetColors(int foreground, int background);
  std::uint8_t attribute() const { return Attribute(foreground_, background_); }

  // Writes one cell at the cursor in the current colours and steps on; passing column 80
  // continues on the next row. The last cell of row 25 leaves the cursor there, and only the
  // next character scrolls the active page up, so that the bottom-right cell can be written.
  void Put(std::uint8_t ch);
  // Column 1 of the next row, scrolling the active page when the cursor was on row 25.
  void NewLine();
  // The whole active page blank in the current colours; the cursor goes to row 1, column 1.
  void ClearActive();

  // Scrolls rows top..bottom, columns left..right of a page by `lines`; the opened rows are
  // blanks in `attribute`. `lines` of 0 or at least the height blanks the whole rectangle.
  void ScrollUp(int page, int left, int top, int right, int bottom, int lines,
                std::uint8_t attribute);
  void ScrollDown(int page, int left, int top, int right, int bottom, int lines,
                  std::uint8_t attribute);

 private:
  std::array<Page, kPages> pages_{};
  int active_ = 0;
  int visible_ = 0;
  int row_ = 1;
  int column_ = 1;
  bool wrap_pending_ = false;
  bool cursor_visible_ = false;
  int cursor_start_ = 6;
  int cursor_stop_ = 7;
  int foreground_ = 7;
  int background_ = 0;
};

}  // namespace platform

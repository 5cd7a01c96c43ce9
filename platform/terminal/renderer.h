// SPDX-License-Identifier: MIT
// Draws the visible page on a terminal. It keeps what the terminal shows beside what the
// page holds and sends only the cells that differ, moving the terminal's cursor and changing
// its colours only where it must. The 80 x 25 screen stands centred in a larger terminal, with
// the machine's own line on the row below it; a smaller terminal gets a notice instead.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/core/cells.h"
#include "platform/terminal/glyphs.h"
#include "platform/terminal/terminal_caps.h"

namespace platform::terminal {

struct CursorState {
  int row = 1;  // 1-based on the page
  int column = 1;
  bool visible = false;
  bool block = false;
};

// The terminal attributes one cell attribute shows with on this terminal.
struct Style {
  int foreground = -1;  // ANSI colour number, -1 for the terminal's own
  int background = -1;
  bool bold = false;
  bool blink = false;
  bool reverse = false;
  friend bool operator==(const Style&, const Style&) = default;
};

Style StyleFor(std::uint8_t attribute, const TerminalCaps& caps);

class Renderer {
 public:
  Renderer(const TerminalCaps& caps, bool utf8);

  // The terminal's size; the next frame draws everything again.
  void Resize(int rows, int columns);
  // Forgets what the terminal shows, so that the next frame draws everything.
  void Invalidate();
  // The bytes that change what the terminal shows into `page` with `cursor`, and `status` on
  // the row below the page where the terminal has one (cut to the page's width).
  std::string Frame(const Page& page, const CursorState& cursor, std::string_view status = {});

  bool fits() const { return rows_ >= kRows && columns_ >= kColumns; }
  // True when the terminal has a row below the page for the machine's line.
  bool has_status_row() const { return fits() && rows_ > kRows; }

 private:
  void DrawNotice(std::string& out);
  void DrawCells(std::string& out, const Page& page);
  void DrawStatus(std::string& out, std::string_view status);
  void MoveTo(std::string& out, int index);
  // True when re-sending the unchanged cells up to `index` is shorter than moving there.
  bool BridgeIsCheaper(const Page& page, int index) const;
  void SetStyle(std::string& out, std::uint8_t attribute);
  void PlaceCursor(std::string& out, const CursorState& cursor);

  const TerminalCaps& caps_;
  GlyphTable glyphs_;
  int rows_ = kRows;
  int columns_ = kColumns;
  int top_ = 0;  // where the page's row 1, column 1 stands on the terminal (0-based)
  int left_ = 0;
  Page shown_{};
  bool shown_valid_ = false;
  bool notice_shown_ = false;
  std::string status_shown_;  // the line under the page as the terminal shows it
  bool status_valid_ = false;
  int position_ = -1;   // cell index the terminal's cursor stands on, -1 when not known
  int attribute_ = -1;  // attribute the terminal writes in, -1 when not known
  Style style_;
  // What the terminal's cursor shows: 0 or 1, -1 when not known.
  int cursor_visible_ = -1;
  int cursor_shape_ = -1;  // 1 for the block
};

}  // namespace platform::terminal

// SPDX-License-Identifier: MIT
#include "platform/screen/screen_tty.h"

#include "platform/screen/keyboard.h"
#include "platform/screen/screen.h"
#include "platform/speaker/speaker.h"

namespace platform {

void ScreenTty::Write(std::string_view text) {
  for (char ch : text) WriteChar(static_cast<std::uint8_t>(ch));
  device_.Present();
}

void ScreenTty::WriteGlyphs(std::string_view text) {
  for (char ch : text) device_.screen().Put(static_cast<std::uint8_t>(ch));
  device_.Present();
}

void ScreenTty::WriteChar(std::uint8_t ch) {
  Screen& screen = device_.screen();
  switch (ch) {
    case '\r':
      screen.MoveCursor(screen.row(), 1);
      break;
    case '\n':
      // A line feed keeps the column; DOS programs send CR LF.
      if (screen.row() < kRows) {
        screen.MoveCursor(screen.row() + 1, screen.column());
      } else {
        const int column = screen.column();
        screen.NewLine();
        screen.MoveCursor(kRows, column);
      }
      break;
    case '\b':
      if (screen.column() > 1) screen.MoveCursor(screen.row(), screen.column() - 1);
      break;
    case '\t':
      do screen.Put(' ');
      while ((screen.column() - 1) % 8 != 0);
      break;
    case '\a':
      device_.speaker().Beep();
      break;
    default:
      screen.Put(ch);
  }
}

std::string ScreenTty::WaitWithCursor() {
  Screen& screen = device_.screen();
  const bool was_visible = screen.cursor_visible();
  screen.SetCursorVisible(true);
  device_.Present();
  std::string key = WaitForKey(device_.keyboard());
  screen.SetCursorVisible(was_visible);
  return key;
}

std::string ScreenTty::ReadKey() { return WaitWithCursor(); }

std::string ScreenTty::ReadLine(std::size_t max) {
  std::string line;
  for (;;) {
    const std::string key = WaitWithCursor();
    if (key == "\r") break;
    if (key == "\b") {
      if (!line.empty()) {
        line.pop_back();
        Write("\b \b");
      }
      continue;
    }
    // Extended keys, control keys and anything past the limit are not part of the line.
    if (key.size() != 1 || static_cast<std::uint8_t>(key[0]) < ' ' || line.size() >= max) continue;
    line += key;
    Write(key);
  }
  Write("\r\n");
  return line;
}

}  // namespace platform

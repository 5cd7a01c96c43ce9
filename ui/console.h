// SPDX-License-Identifier: MIT
// The program's console: the PC text screen, keyboard and speaker as the program's routines
// use them. Positions are 1-based (rows 1 to 25, columns 1 to 80); texts are CP437 bytes.
// A colour or position out of range raises run-time error 5, "Illegal function call".
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/core/cells.h"
#include "platform/core/console_device.h"

namespace ui {

// A foreground (0 to 15, 16 and up blinking) on a background (0 to 15).
struct ColorPair {
  int foreground = 0;
  int background = 0;
};

class Console {
 public:
  explicit Console(platform::ConsoleDevice& device);

  void HideKeyLabels();
  void ClearScreen();
  void SetColor(int foreground);
  void SetColor(int foreground, int background);
  void SetColor(ColorPair colors) { SetColor(colors.foreground, colors.background); }
  void Locate(int row, int column);
  void Locate(int row, int column, int visible);
  void SetCursorShape(int start, int stop);
  void PrintText(std::string_view text);
  void PrintLine(std::string_view text);
  void PrintBlanks(int count);
  int CursorRow() const;
  int CursorColumn() const;
  // Never waits: "" when no key is waiting.
  std::string ReadKey();
  // Waits (without spinning) for the next key and returns it.
  std::string WaitKey();
  void PlayTone(int frequency, double ticks);
  void Beep();
  void SetPages(int active, int visible);

  // What the framed window and the scroll routines need beyond the operations above.
  // Puts cells into a page without touching the cursor or the current colours.
  void WriteCells(int page, int row, int column, std::span<const platform::Cell> cells);
  std::uint8_t VisibleAttribute(int row, int column) const;
  // Scroll a rectangle of the visible page by `lines`; opened rows are blanks in `attribute`.
  void ScrollUp(int left, int top, int right, int bottom, int lines, std::uint8_t attribute);
  void ScrollDown(int left, int top, int right, int bottom, int lines, std::uint8_t attribute);
  // Shows the visible page and waits `micros` on the machine's clock (animation pacing).
  void Pause(std::int64_t micros);
  int Columns() const { return platform::kColumns; }
  int ActivePage() const;
  int VisiblePage() const;
  int Foreground() const;
  int Background() const;

  platform::ConsoleDevice& device() { return device_; }

 private:
  platform::ConsoleDevice& device_;
};

}  // namespace ui

// SPDX-License-Identifier: MIT
#include "ui/console.h"

#include <algorithm>

#include "platform/core/errors.h"
#include "platform/screen/keyboard.h"
#include "platform/screen/screen.h"
#include "platform/speaker/speaker.h"

namespace ui {
namespace {

using platform::kColumns;
using platform::kPages;
using platform::kRows;

// A value out of range is the program's own mistake: run-time error 5 for the error trap.
void Require(bool valid) {
  if (!valid) throw platform::RunTimeError(platform::rterr::kIllegalFunctionCall);
}

bool InRange(int value, int low, int high) { return value >= low && value <= high; }

void RequirePosition(int row, int column) {
  Require(InRange(row, 1, kRows) && InRange(column, 1, kColumns));
}

void RequireRectangle(int left, int top, int right, int bottom) {
  RequirePosition(top, left);
  RequirePosition(bottom, right);
  Require(left <= right && top <= bottom);
}

using ScrollFunction = void (platform::Screen::*)(int, int, int, int, int, int, std::uint8_t);

void ScrollVisible(platform::ConsoleDevice& device, ScrollFunction scroll, int left, int top,
                   int right, int bottom, int lines, std::uint8_t attribute) {
  RequireRectangle(left, top, right, bottom);
  platform::Screen& screen = device.screen();
  (screen.*scroll)(screen.visible(), left, top, right, bottom, lines, attribute);
  device.Present();
}

}  // namespace

Console::Console(platform::ConsoleDevice& device) : device_(device) {}

// The emulated display has no function-key label line: all 25 rows always belong to the
// program, which is the state this call asks for.
void Console::HideKeyLabels() {}

// Output shows at once, as on the PC, so that a notice stands on the screen while a long
// step runs; the terminal sends only what changed, and a hidden page costs nothing.
void Console::ClearScreen() {
  device_.screen().ClearActive();
  device_.Present();
}

void Console::SetColor(int foreground) { SetColor(foreground, Background()); }

void Console::SetColor(int foreground, int background) {
  Require(InRange(foreground, 0, 31) && InRange(background, 0, 15));
  device_.screen().SetColors(foreground, background);
}

void Console::Locate(int row, int column) {
  RequirePosition(row, column);
  device_.screen().MoveCursor(row, column);
}

void Console::Locate(int row, int column, int visible) {
  Require(visible == 0 || visible == 1);
  Locate(row, column);
  device_.screen().SetCursorVisible(visible == 1);
}

void Console::SetCursorShape(int start, int stop) {
  Require(InRange(start, 0, 7) && InRange(stop, 0, 7));
  device_.screen().SetCursorShape(start, stop);
}

void Console::PrintText(std::string_view text) {
  for (char ch : text) device_.screen().Put(static_cast<std::uint8_t>(ch));
  device_.Present();
}

void Console::PrintLine(std::string_view text) {
  PrintText(text);
  device_.screen().NewLine();
}

void Console::PrintBlanks(int count) {
  Require(count >= 0);
  for (int i = 0; i < count; ++i) device_.screen().Put(' ');
  device_.Present();
}

int Console::CursorRow() const { return device_.screen().row(); }

int Console::CursorColumn() const { return device_.screen().column(); }

std::string Console::ReadKey() {
  device_.Present();
  return device_.keyboard().Poll();
}

std::string Console::WaitKey() {
  device_.Present();
  return platform::WaitForKey(device_.keyboard());
}

void Console::PlayTone(int frequency, double ticks) {
  device_.speaker().PlayTone(frequency, ticks);
}

void Console::Beep() { device_.speaker().Beep(); }

void Console::SetPages(int active, int visible) {
  Require(InRange(active, 0, kPages - 1) && InRange(visible, 0, kPages - 1));
  device_.screen().SetPages(active, visible);
  device_.Present();
}

void Console::WriteCells(int page, int row, int column, std::span<const platform::Cell> cells) {
  Require(InRange(page, 0, kPages - 1));
  RequirePosition(row, column);
  const int first = platform::CellIndex(row, column);
  Require(cells.size() <= static_cast<std::size_t>(kRows * kColumns - first));
  std::copy(cells.begin(), cells.end(), device_.screen().page(page).begin() + first);
  device_.Present();
}

std::uint8_t Console::VisibleAttribute(int row, int column) const {
  RequirePosition(row, column);
  return device_.screen().VisiblePage()[platform::CellIndex(row, column)].attr;
}

void Console::ScrollUp(int left, int top, int right, int bottom, int lines,
                       std::uint8_t attribute) {
  ScrollVisible(device_, &platform::Screen::ScrollUp, left, top, right, bottom, lines, attribute);
}

void Console::ScrollDown(int left, int top, int right, int bottom, int lines,
                         std::uint8_t attribute) {
  ScrollVisible(device_, &platform::Screen::ScrollDown, left, top, right, bottom, lines, attribute);
}

void Console::Pause(std::int64_t micros) {
  device_.Present();
  device_.timer().SleepFor(micros);
}

int Console::ActivePage() const { return device_.screen().active(); }

int Console::VisiblePage() const { return device_.screen().visible(); }

int Console::Foreground() const { return device_.screen().foreground(); }

int Console::Background() const { return device_.screen().background(); }

}  // namespace ui

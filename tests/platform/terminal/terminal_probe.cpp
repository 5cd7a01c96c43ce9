// SPDX-License-Identifier: MIT
// Drives the terminal back end for the tmux test: draws known cells, writes every decoded key's
// name to a log, opens a panel on F12, and ends on "q" (or throws on "x", to show that an
// uncaught exception restores the terminal too).
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/core/keys.h"
#include "platform/screen/keyboard.h"
#include "platform/screen/screen.h"
#include "platform/terminal/terminal_console.h"

namespace {

void Print(platform::Screen& screen, int row, int column, int fg, int bg, std::string_view text) {
  screen.SetColors(fg, bg);
  screen.MoveCursor(row, column);
  for (char ch : text) screen.Put(static_cast<std::uint8_t>(ch));
}

void DrawKnownCells(platform::Screen& screen) {
  Print(screen, 1, 1, 15, 1, "HELLO");
  Print(screen, 2, 1, 14, 0, "\xDA\xC4\xBF\xB0\xFA");
  Print(screen, 3, 1, 20, 7, "BLINK");
  Print(screen, 4, 1, 8, 0, "GREY");
  Print(screen, 6, 1, 0, 7, "BAR");
  Print(screen, 25, 80, 0, 3, "Z");
  screen.SetColors(7, 0);
  screen.MoveCursor(20, 10);
  screen.SetCursorShape(0, 7);
  screen.SetCursorVisible(true);
}

void ShowKey(platform::Screen& screen, const std::string& name) {
  const int row = screen.row();
  const int column = screen.column();
  Print(screen, 12, 1, 7, 0, ("key: " + name + "          ").substr(0, 20));
  screen.MoveCursor(row, column);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: terminal_probe KEYLOG\n");
    return 2;
  }
  std::ofstream log(argv[1]);
  log << "pid " << getpid() << std::endl;
  platform::terminal::TerminalConsole console;
  platform::Screen& screen = console.screen();
  DrawKnownCells(screen);
  console.SetPanelHandler([](platform::PanelSurface& panel) {
    platform::Page& canvas = panel.Canvas();
    const std::string_view text = "PANEL";
    for (std::size_t i = 0; i < text.size(); ++i)
      canvas[platform::CellIndex(5, 10 + static_cast<int>(i))] = {
          static_cast<std::uint8_t>(text[i]), 0x4f};
    panel.Present();
    panel.ReadKey();
  });
  for (;;) {
    console.Present();
    const std::string key = platform::WaitForKey(console.keyboard());
    const std::string name = platform::keys::NameOf(key);
    log << name << std::endl;
    if (key == "q") return 0;
    if (key == "x") throw std::runtime_error("asked to fail");
    ShowKey(screen, name);
  }
}

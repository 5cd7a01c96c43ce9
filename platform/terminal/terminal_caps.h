// SPDX-License-Identifier: MIT
// What the renderer and the key decoder need to know of a terminal: the control strings for
// its modes, cursor and colours, and the strings its keys send. Loaded from terminfo, or the
// common ANSI set when the terminal is not in the terminfo database.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/outcome.h"

namespace platform::terminal {

// Scan codes of the keys beyond F10; F12 belongs to the machine's own panel.
constexpr int kF11 = 133;
constexpr int kF12 = 134;

struct KeySequence {
  std::string bytes;  // what the terminal sends
  std::string key;    // what ReadKey hands out (one character, or NUL and the scan code)
};

struct TerminalCaps {
  std::string enter_fullscreen;  // alternate screen, keypad mode
  std::string exit_fullscreen;
  std::string clear;
  std::string hide_cursor;
  std::string show_cursor;
  std::string block_cursor;  // empty when the terminal cannot change the cursor's shape
  std::string underline_cursor;
  std::string reset_cursor_shape;
  std::string reset_attributes;
  std::string bold;
  std::string blink;
  std::string reverse;
  std::string bell;
  // Foreground colours by ANSI number: 16 entries with bright colours, 8 without, or none
  // on a terminal without colour; backgrounds: 8 or none.
  std::vector<std::string> foregrounds;
  std::vector<std::string> backgrounds;
  // Moves the cursor to a 0-based row and column of the terminal.
  std::function<std::string(int row, int column)> move;
  std::vector<KeySequence> keys;
};

// The terminal named by `term` (as in TERM); the ANSI set when terminfo does not know it.
// Without colour when `no_color` (NO_COLOR) is set and not empty: the screen then shows as on a
// monochrome adapter. Refused for a terminal that cannot move its cursor (TERM=dumb, or an entry
// without cursor addressing), on which the screen cannot be drawn.
Outcome<TerminalCaps> LoadTerminalCaps(const char* term, const char* no_color);
// The ANSI/xterm control strings with `colors` colours (0, 8 or 16).
TerminalCaps AnsiCaps(int colors);
// Key strings that xterm-like terminals, the Linux console, tmux and screen send, with and
// without keypad mode, beside what terminfo names.
std::vector<KeySequence> CommonKeySequences();

}  // namespace platform::terminal

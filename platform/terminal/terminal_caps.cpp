// SPDX-License-Identifier: MIT
#include "platform/terminal/terminal_caps.h"

#include <cstdio>
#include <optional>
#include <string_view>

#include "platform/core/keys.h"
#include "platform/terminal/terminfo_source.h"

namespace platform::terminal {
namespace {

using keys::Extended;

std::string AnsiMove(int row, int column) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "\x1b[%d;%dH", row + 1, column + 1);
  return buffer;
}

std::vector<std::string> AnsiColours(int first, int count) {
  std::vector<std::string> colours;
  for (int i = 0; i < count; ++i)
    colours.push_back("\x1b[" + std::to_string(i < 8 ? first + i : first + 52 + i) + "m");
  return colours;
}

// The terminfo names of the keys the program knows.
struct NamedKeyCap {
  const char* name;
  int scan;
};
constexpr NamedKeyCap kKeyCaps[] = {
    {"kcuu1", keys::kUp},   {"kcud1", keys::kDown}, {"kcub1", keys::kLeft}, {"kcuf1", keys::kRight},
    {"khome", keys::kHome}, {"kend", keys::kEnd},   {"kpp", keys::kPgUp},   {"knp", keys::kPgDn},
    {"kich1", keys::kIns},  {"kdch1", keys::kDel},  {"kf1", keys::kF1},     {"kf2", keys::kF1 + 1},
    {"kf3", keys::kF1 + 2}, {"kf4", keys::kF1 + 3}, {"kf5", keys::kF1 + 4}, {"kf6", keys::kF1 + 5},
    {"kf7", keys::kF1 + 6}, {"kf8", keys::kF1 + 7}, {"kf9", keys::kF1 + 8}, {"kf10", keys::kF10},
    {"kf11", kF11},         {"kf12", kF12},
};

std::string Cap(const char* name, std::string fallback = {}) {
  return terminfo::String(name).value_or(std::move(fallback));
}

std::vector<std::string> TerminfoColours(const char* name, int count) {
  std::vector<std::string> colours;
  const auto capability = terminfo::String(name);
  if (!capability) return colours;
  for (int i = 0; i < count; ++i) colours.push_back(terminfo::Format(*capability, i));
  return colours;
}

void SetCursorShapes(TerminalCaps& caps) {
  const auto style = terminfo::String("Ss");
  if (!style) return;
  // Blinking block and blinking underline, as the PC's cursor blinks.
  caps.block_cursor = terminfo::Format(*style, 1);
  caps.underline_cursor = terminfo::Format(*style, 3);
  caps.reset_cursor_shape = Cap("Se", terminfo::Format(*style, 0));
}

}  // namespace

std::vector<KeySequence> CommonKeySequences() {
  std::vector<KeySequence> table;
  auto add = [&table](std::string bytes, int scan) {
    table.push_back({"\x1b" + std::move(bytes), Extended(scan)});
  };
  const char* arrows = "ABCD";
  const int arrow_scans[] = {keys::kUp, keys::kDown, keys::kRight, keys::kLeft};
  for (int i = 0; i < 4; ++i) {
    add(std::string("[") + arrows[i], arrow_scans[i]);
    add(std::string("O") + arrows[i], arrow_scans[i]);
  }
  for (const char* home : {"[H", "OH", "[1~", "[7~"}) add(home, keys::kHome);
  for (const char* end : {"[F", "OF", "[4~", "[8~"}) add(end, keys::kEnd);
  add("[2~", keys::kIns);
  add("[3~", keys::kDel);
  add("[5~", keys::kPgUp);
  add("[6~", keys::kPgDn);
  const char* function_codes[] = {"11", "12", "13", "14", "15", "17", "18", "19", "20", "21"};
  for (int i = 0; i < 10; ++i) add(std::string("[") + function_codes[i] + "~", keys::kF1 + i);
  for (int i = 0; i < 4; ++i) add(std::string("O") + "PQRS"[i], keys::kF1 + i);
  for (int i = 0; i < 5; ++i) add(std::string("[[") + "ABCDE"[i], keys::kF1 + i);  // Linux console
  add("[23~", kF11);
  add("[24~", kF12);
  table.push_back({"\x1bOM", keys::kEnter});  // keypad Enter in keypad mode
  return table;
}

namespace {

// The plain control strings: their terminfo names and their ANSI form.
struct StringCap {
  std::string TerminalCaps::*field;
  const char* terminfo_name;
  const char* ansi;
};
constexpr StringCap kStringCaps[] = {
    {&TerminalCaps::clear, "clear", "\x1b[H\x1b[2J"},
    {&TerminalCaps::hide_cursor, "civis", "\x1b[?25l"},
    {&TerminalCaps::show_cursor, "cnorm", "\x1b[?25h"},
    {&TerminalCaps::reset_attributes, "sgr0", "\x1b[0m"},
    {&TerminalCaps::bold, "bold", "\x1b[1m"},
    {&TerminalCaps::blink, "blink", "\x1b[5m"},
    {&TerminalCaps::reverse, "rev", "\x1b[7m"},
    {&TerminalCaps::bell, "bel", "\a"},
};

}  // namespace

TerminalCaps AnsiCaps(int colors) {
  TerminalCaps caps;
  for (const StringCap& cap : kStringCaps) caps.*cap.field = cap.ansi;
  caps.enter_fullscreen = "\x1b[?1049h";
  caps.exit_fullscreen = "\x1b[?1049l";
  caps.block_cursor = "\x1b[1 q";
  caps.underline_cursor = "\x1b[3 q";
  caps.reset_cursor_shape = "\x1b[0 q";
  if (colors >= 8) {
    caps.foregrounds = AnsiColours(30, colors >= 16 ? 16 : 8);
    caps.backgrounds = AnsiColours(40, 8);
  }
  caps.move = AnsiMove;
  caps.keys = CommonKeySequences();
  return caps;
}

namespace {

// The terminal's own control strings, or the ANSI set when terminfo does not know it; nothing
// when it has no cursor addressing (a "dumb" terminal has none, whether terminfo knows it or not).
std::optional<TerminalCaps> CapsOf(const char* term) {
  if (!terminfo::Load(term)) {
    if (term != nullptr && std::string_view(term) == "dumb") return std::nullopt;
    return AnsiCaps(8);
  }
  const auto cup = terminfo::String("cup");
  if (!cup) return std::nullopt;
  TerminalCaps caps;
  for (const StringCap& cap : kStringCaps) caps.*cap.field = Cap(cap.terminfo_name);
  if (caps.bell.empty()) caps.bell = "\a";
  caps.enter_fullscreen = Cap("smcup") + Cap("smkx");
  caps.exit_fullscreen = Cap("rmkx") + Cap("rmcup");
  SetCursorShapes(caps);
  const int colors = terminfo::Number("colors");
  if (colors >= 8) {
    caps.foregrounds = TerminfoColours("setaf", colors >= 16 ? 16 : 8);
    caps.backgrounds = TerminfoColours("setab", 8);
    if (caps.backgrounds.empty()) caps.foregrounds.clear();
  }
  caps.move = [cup = *cup](int row, int column) { return terminfo::Format(cup, row, column); };
  for (const NamedKeyCap& named : kKeyCaps) {
    const auto bytes = terminfo::String(named.name);
    if (bytes && (*bytes)[0] == '\x1b') caps.keys.push_back({*bytes, Extended(named.scan)});
  }
  for (KeySequence& common : CommonKeySequences()) caps.keys.push_back(std::move(common));
  return caps;
}

}  // namespace

Outcome<TerminalCaps> LoadTerminalCaps(const char* term, const char* no_color) {
  std::optional<TerminalCaps> caps = CapsOf(term);
  if (!caps)
    return Refusal{"this terminal (TERM=" + std::string(term ? term : "") +
                   ") cannot move its cursor, which the full screen needs: use a "
                   "terminal such as xterm, the Linux console, tmux or screen, with TERM set "
                   "to its name"};
  if (no_color != nullptr && *no_color != '\0') {
    caps->foregrounds.clear();
    caps->backgrounds.clear();
  }
  return std::move(*caps);
}

}  // namespace platform::terminal

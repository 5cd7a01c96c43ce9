// SPDX-License-Identifier: MIT
#include "program/scrolling_list.h"

#include <algorithm>

#include "platform/core/keys.h"
#include "program/palette.h"
#include "program/prompts.h"
#include "ui/framed_window.h"
#include "ui/text_helpers.h"

namespace program {
namespace {

namespace keys = platform::keys;

constexpr int kLeft = 61;
constexpr int kTop = 8;
constexpr int kBottom = 22;
constexpr int kRows = kBottom - kTop + 1;
constexpr int kPlainWidth = 8;
constexpr int kNoticeRow = 22;
constexpr int kNoticeColumn = 50;
constexpr int kNoticeWidth = 10;

void UseBarColours(ui::Console& console) { console.SetColor(colors::kListBar); }
void UseEntryColours(ui::Console& console) { console.SetColor(colors::kListEntry); }
void UseNoticeColours(ui::Console& console) { console.SetColor(colors::kBackdrop); }

// Entry `entry` (from 1) on window row `row` (from 1), in the current colours;
// the Marked layout leaves its mark out when `with_mark` is false.
void PaintEntry(Program& program, int entry, int row, bool with_mark = true) {
  ProgramState& state = program.state;
  const int screen_row = row + kTop - 1;
  if (state.ListMode == ListForm::kPlain) {
    program.console.Locate(screen_row, kLeft);
    program.console.PrintLine(state.PlainList[entry - 1].substr(0, kPlainWidth));
    return;
  }
  const MarkedEntry& e = state.MarkedList[entry - 1];
  if (with_mark) {
    program.console.Locate(screen_row, kLeft);
    program.console.PrintLine(e.mark);
  }
  program.console.Locate(screen_row, kLeft + 1);
  program.console.PrintLine(e.name);
}

void PaintBarRow(Program& program) {
  PaintEntry(program, program.state.ListPosition, program.state.BarRow);
}

void ScrollWindow(Program& program, bool down) {
  ProgramState& state = program.state;
  int left = kLeft, top = kTop, right = state.ListRight, bottom = kBottom, lines = state.ScrollStep;
  (down ? ui::ScrollRectDown : ui::ScrollRectUp)(program.console, left, top, right, bottom, lines);
}

// Entry 1 under the bar, entries 2 to 15 below it in the entry colours (their
// marks, all blank when a list opens, are not drawn); the bar on entry 1,
// nothing chosen.
void OpenList(Program& program, ListForm form) {
  ProgramState& state = program.state;
  state.ListMode = form;
  state.ListRight = state.WindowSpec.right;
  if (state.ListCount > 0) {
    UseBarColours(program.console);
    PaintEntry(program, 1, 1);
    UseEntryColours(program.console);
    for (int k = 2; k <= std::min(state.ListCount, kRows); ++k) PaintEntry(program, k, k, false);
  }
  state.BarRow = 1;
  state.ListPosition = 1;
  state.SelectionCount = 0;
  state.ScrollStep = 1;
}

void ToggleMark(Program& program) {
  ProgramState& state = program.state;
  std::string& mark = state.MarkedList[state.ListPosition - 1].mark;
  program.console.Locate(state.BarRow + kTop - 1, kLeft);
  if (mark != ">") {
    mark = ">";
    program.console.PrintLine(">");
    ++state.SelectionCount;
  } else {
    mark = " ";
    program.console.PrintBlanks(1);
    --state.SelectionCount;
  }
  program.console.PlayTone(0, 2);
  MoveBarDown(program);
}

}  // namespace

void DrawListWindow(Program& program, int right, const std::string& title) {
  ui::WindowSpec& w = program.state.WindowSpec;
  w = {.left = kLeft,
       .top = kTop,
       .right = right,
       .bottom = kBottom,
       .title = title,
       .style = 1,
       .mode = 1,
       .foreground = 15,
       .background = 0,
       .page = 1};
  ui::FramedWindow(program.console, w);
}

void OpenPlainList(Program& program, std::span<const std::string> entries) {
  program.state.PlainList = entries;
  program.state.ListCount = static_cast<int>(entries.size());
  OpenList(program, ListForm::kPlain);
}

void RunMarkedList(Program& program) {
  ProgramState& state = program.state;
  OpenList(program, ListForm::kMarked);
  for (;;) {
    WaitKey(program);
    const std::string& key = state.LastKey;
    if (key == keys::kEsc || key == keys::kEnter) return;
    if (state.ListCount == 0) continue;
    if (keys::IsExtended(key, keys::kUp)) {
      MoveBarUp(program);
    } else if (keys::IsExtended(key, keys::kDown)) {
      MoveBarDown(program);
    } else if (key == keys::kSpace) {
      ToggleMark(program);
    }
  }
}

void MoveBarUp(Program& program) {
  ProgramState& state = program.state;
  UseNoticeColours(program.console);
  program.console.Locate(kNoticeRow, kNoticeColumn);
  program.console.PrintBlanks(kNoticeWidth);
  UseEntryColours(program.console);
  PaintBarRow(program);
  if (state.BarRow > 1) {
    --state.BarRow;
    --state.ListPosition;
  } else if (state.ListPosition > 1) {
    --state.ListPosition;
    ScrollWindow(program, true);
  } else {
    // From the top of the list the bar goes to the window's bottom row, which
    // shows entry 15 of a long list or the last entry of a short one.
    state.BarRow = state.ListPosition = std::min(state.ListCount, kRows);
  }
  UseBarColours(program.console);
  PaintBarRow(program);
}

void MoveBarDown(Program& program) {
  ProgramState& state = program.state;
  UseEntryColours(program.console);
  PaintBarRow(program);
  if (state.ListCount == state.BarRow) {
    state.BarRow = state.ListPosition = 1;
  } else if (state.BarRow < kRows) {
    ++state.BarRow;
    ++state.ListPosition;
  } else if (state.ListPosition == state.ListCount) {
    program.console.PlayTone(137, 2);
    UseNoticeColours(program.console);
    program.console.Locate(kNoticeRow, kNoticeColumn);
    program.console.PrintLine("Last File");
  } else {
    ++state.ListPosition;
    ScrollWindow(program, false);
  }
  UseBarColours(program.console);
  PaintBarRow(program);
}

}  // namespace program

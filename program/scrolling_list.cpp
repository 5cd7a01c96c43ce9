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
void PaintEntry(Program& p, int entry, int row, bool with_mark = true) {
  ProgramState& s = p.state;
  const int screen_row = row + kTop - 1;
  if (s.ListMode == ListForm::kPlain) {
    p.console.Locate(screen_row, kLeft);
    p.console.PrintLine(s.PlainList[entry - 1].substr(0, kPlainWidth));
    return;
  }
  const MarkedEntry& e = s.MarkedList[entry - 1];
  if (with_mark) {
    p.console.Locate(screen_row, kLeft);
    p.console.PrintLine(e.mark);
  }
  p.console.Locate(screen_row, kLeft + 1);
  p.console.PrintLine(e.name);
}

void PaintBarRow(Program& p) { PaintEntry(p, p.state.ListPosition, p.state.BarRow); }

void ScrollWindow(Program& p, bool down) {
  ProgramState& s = p.state;
  int left = kLeft, top = kTop, right = s.ListRight, bottom = kBottom, lines = s.ScrollStep;
  (down ? ui::ScrollRectDown : ui::ScrollRectUp)(p.console, left, top, right, bottom, lines);
}

// Entry 1 under the bar, entries 2 to 15 below it in the entry colours (their
// marks, all blank when a list opens, are not drawn); the bar on entry 1,
// nothing chosen.
void OpenList(Program& p, ListForm form) {
  ProgramState& s = p.state;
  s.ListMode = form;
  s.ListRight = s.WindowSpec.right;
  if (s.ListCount > 0) {
    UseBarColours(p.console);
    PaintEntry(p, 1, 1);
    UseEntryColours(p.console);
    for (int k = 2; k <= std::min(s.ListCount, kRows); ++k) PaintEntry(p, k, k, false);
  }
  s.BarRow = 1;
  s.ListPosition = 1;
  s.SelectionCount = 0;
  s.ScrollStep = 1;
}

void ToggleMark(Program& p) {
  ProgramState& s = p.state;
  std::string& mark = s.MarkedList[s.ListPosition - 1].mark;
  p.console.Locate(s.BarRow + kTop - 1, kLeft);
  if (mark != ">") {
    mark = ">";
    p.console.PrintLine(">");
    ++s.SelectionCount;
  } else {
    mark = " ";
    p.console.PrintBlanks(1);
    --s.SelectionCount;
  }
  p.console.PlayTone(0, 2);
  MoveBarDown(p);
}

}  // namespace

void DrawListWindow(Program& p, int right, const std::string& title) {
  ui::WindowSpec& w = p.state.WindowSpec;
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
  ui::FramedWindow(p.console, w);
}

void OpenPlainList(Program& p, std::span<const std::string> entries) {
  p.state.PlainList = entries;
  p.state.ListCount = static_cast<int>(entries.size());
  OpenList(p, ListForm::kPlain);
}

void RunMarkedList(Program& p) {
  ProgramState& s = p.state;
  OpenList(p, ListForm::kMarked);
  for (;;) {
    WaitKey(p);
    const std::string& key = s.LastKey;
    if (key == keys::kEsc || key == keys::kEnter) return;
    if (s.ListCount == 0) continue;
    if (keys::IsExtended(key, keys::kUp)) {
      MoveBarUp(p);
    } else if (keys::IsExtended(key, keys::kDown)) {
      MoveBarDown(p);
    } else if (key == keys::kSpace) {
      ToggleMark(p);
    }
  }
}

void MoveBarUp(Program& p) {
  ProgramState& s = p.state;
  UseNoticeColours(p.console);
  p.console.Locate(kNoticeRow, kNoticeColumn);
  p.console.PrintBlanks(kNoticeWidth);
  UseEntryColours(p.console);
  PaintBarRow(p);
  if (s.BarRow > 1) {
    --s.BarRow;
    --s.ListPosition;
  } else if (s.ListPosition > 1) {
    --s.ListPosition;
    ScrollWindow(p, true);
  } else {
    // From the top of the list the bar goes to the window's bottom row, which
    // shows entry 15 of a long list or the last entry of a short one.
    s.BarRow = s.ListPosition = std::min(s.ListCount, kRows);
  }
  UseBarColours(p.console);
  PaintBarRow(p);
}

void MoveBarDown(Program& p) {
  ProgramState& s = p.state;
  UseEntryColours(p.console);
  PaintBarRow(p);
  if (s.ListCount == s.BarRow) {
    s.BarRow = s.ListPosition = 1;
  } else if (s.BarRow < kRows) {
    ++s.BarRow;
    ++s.ListPosition;
  } else if (s.ListPosition == s.ListCount) {
    p.console.PlayTone(137, 2);
    UseNoticeColours(p.console);
    p.console.Locate(kNoticeRow, kNoticeColumn);
    p.console.PrintLine("Last File");
  } else {
    ++s.ListPosition;
    ScrollWindow(p, false);
  }
  UseBarColours(p.console);
  PaintBarRow(p);
}

}  // namespace program

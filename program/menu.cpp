// SPDX-License-Identifier: MIT
#include "program/menu.h"

#include <functional>

#include "platform/core/text.h"
#include "program/palette.h"
#include "ui/framed_window.h"

namespace program {
namespace {

constexpr int kHintRow = 17;
constexpr int kHintColumn = 19;

const ui::WindowSpec kStatusBox{.left = 3,
                                .top = 21,
                                .right = 17,
                                .bottom = 21,
                                .style = 1,
                                .foreground = colors::kStatusBox.foreground,
                                .background = colors::kStatusBox.background};

// Prints the current menu's item on MenuRow in these colours, which stay set.
void PrintItem(Program& program, ui::ColorPair colors) {
  ProgramState& state = program.state;
  program.console.SetColor(colors);
  program.console.Locate(state.MenuRow + 10, state.MenuColumn);
  program.console.PrintLine(state.MenuLabels[state.MenuRow - 1]);
}

void MoveHighlight(Program& program, const std::function<void(ProgramState&)>& step) {
  program.console.SetColor(colors::kWorkArea);
  program.console.PlayTone(0, 2);
  PrintItem(program, colors::kWorkArea);
  step(program.state);
  PrintItem(program, colors::kHighlight);
}

}  // namespace

void NormaliseFloppyDrive(Program& program) {
  std::string& drive = program.state.FloppyDrive;
  const char letter = drive.empty() ? '\0' : platform::UpperChar(drive[0]);
  if (letter != 'A' && letter != 'B') drive = "a:";
}

void DrawStatusBox(Program& program) {
  NormaliseFloppyDrive(program);
  program.console.SetColor(colors::kStatusBox);
  ui::WindowSpec& w = program.state.WindowSpec;
  ui::ShapeWindow(w, kStatusBox);
  w.mode = 1;
  ui::FramedWindow(program.console, w);
  PrintFloppyDrive(program);
}

void PrintFloppyDrive(Program& program) {
  program.console.SetColor(colors::kStatusBox);
  program.console.Locate(21, 4);
  program.console.PrintLine("Floppy is " + program.state.FloppyDrive);
}

void MenuUp(Program& program) {
  MoveHighlight(program, [](ProgramState& state) {
    state.MenuRow = state.MenuRow == 1 ? state.MenuCount : state.MenuRow - 1;
  });
}

void MenuDown(Program& program) {
  MoveHighlight(program, [](ProgramState& state) {
    state.MenuRow = state.MenuRow == state.MenuCount ? 1 : state.MenuRow + 1;
  });
}

void DrawHelpHint(Program& program) {
  program.console.SetColor(colors::kWorkArea);
  program.console.Locate(kHintRow, kHintColumn);
  program.console.PrintLine("[Press F1 for Help]");
}

void ClearWorkArea(Program& program) {
  program.console.SetColor(colors::kWorkArea);
  program.console.Locate(kHintRow, kHintColumn);
  program.console.PrintLine(std::string(19, '\xC4'));
  for (int row = 11; row <= 15; ++row) {
    program.console.Locate(row, 17);
    program.console.PrintBlanks(45);
  }
}

}  // namespace program

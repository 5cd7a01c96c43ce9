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
void PrintItem(Program& p, ui::ColorPair colors) {
  ProgramState& s = p.state;
  p.console.SetColor(colors);
  p.console.Locate(s.MenuRow + 10, s.MenuColumn);
  p.console.PrintLine(s.MenuLabels[s.MenuRow - 1]);
}

void MoveHighlight(Program& p, const std::function<void(ProgramState&)>& step) {
  p.console.SetColor(colors::kWorkArea);
  p.console.PlayTone(0, 2);
  PrintItem(p, colors::kWorkArea);
  step(p.state);
  PrintItem(p, colors::kHighlight);
}

}  // namespace

void NormaliseFloppyDrive(Program& p) {
  std::string& drive = p.state.FloppyDrive;
  const char letter = drive.empty() ? '\0' : platform::UpperChar(drive[0]);
  if (letter != 'A' && letter != 'B') drive = "a:";
}

void DrawStatusBox(Program& p) {
  NormaliseFloppyDrive(p);
  p.console.SetColor(colors::kStatusBox);
  ui::WindowSpec& w = p.state.WindowSpec;
  ui::ShapeWindow(w, kStatusBox);
  w.mode = 1;
  ui::FramedWindow(p.console, w);
  PrintFloppyDrive(p);
}

void PrintFloppyDrive(Program& p) {
  p.console.SetColor(colors::kStatusBox);
  p.console.Locate(21, 4);
  p.console.PrintLine("Floppy is " + p.state.FloppyDrive);
}

void MenuUp(Program& p) {
  MoveHighlight(p,
                [](ProgramState& s) { s.MenuRow = s.MenuRow == 1 ? s.MenuCount : s.MenuRow - 1; });
}

void MenuDown(Program& p) {
  MoveHighlight(p,
                [](ProgramState& s) { s.MenuRow = s.MenuRow == s.MenuCount ? 1 : s.MenuRow + 1; });
}

void DrawHelpHint(Program& p) {
  p.console.SetColor(colors::kWorkArea);
  p.console.Locate(kHintRow, kHintColumn);
  p.console.PrintLine("[Press F1 for Help]");
}

void ClearWorkArea(Program& p) {
  p.console.SetColor(colors::kWorkArea);
  p.console.Locate(kHintRow, kHintColumn);
  p.console.PrintLine(std::string(19, '\xC4'));
  for (int row = 11; row <= 15; ++row) {
    p.console.Locate(row, 17);
    p.console.PrintBlanks(45);
  }
}

}  // namespace program

#include "app/menu.h"

#include <cctype>
#include <functional>

#include "app/operations.h"
#include "app/splash.h"
#include "config/options_menu.h"
#include "platform/core/keys.h"
#include "ui/framed_window.h"

namespace app {
namespace {

namespace keys = platform::keys;

constexpr int kMenuColumn = 32;
constexpr int kFirstItemRow = 11;
constexpr int kHintRow = 17;
constexpr int kHintColumn = 19;
constexpr int kMainHelpTopic = 1;

const ui::WindowSpec kStatusBox{
    .left = 3, .top = 21, .right = 17, .bottom = 21, .style = 1, .foreground = 15, .background = 5};

// Prints the current menu's item on MenuRow in these colours, which stay set.
void PrintItem(Program& p, int foreground, int background) {
  ProgramState& s = p.state;
  p.console.SetColor(foreground, background);
  p.console.Locate(s.MenuRow + 10, s.MenuColumn);
  p.console.PrintLine(s.MenuLabels[s.MenuRow - 1]);
}

void MoveHighlight(Program& p, const std::function<void(ProgramState&)>& step) {
  p.console.SetColor(0, 3);
  p.console.PlayTone(0, 2);
  PrintItem(p, 0, 3);
  step(p.state);
  PrintItem(p, 0, 7);
}

// After an operation the menu starts afresh: work area clean, highlight on row 1, no abort.
void AfterOperation(Program& p) {
  ClearWorkArea(p);
  DrawMainMenu(p);
  p.state.DoneFlag = 0;
  p.state.AbortFlag = 0;
}

// What Enter does on each row; false ends the menu.
bool RunItem(Program& p) {
  switch (p.state.MenuRow) {
    case 1:
      p.trap.Routine([&] { backup::RunBackup(p); });
      AfterOperation(p);
      return true;
    case 2:
      p.trap.Routine([&] { restore::RunRestore(p); });
      AfterOperation(p);
      return true;
    case 3:
      p.trap.Routine([&] { config::OptionsMenu(p); });
      return true;
    default:
      return false;
  }
}

// Acts on LastKey; false when the key leaves the menu.
bool HandleKey(Program& p) {
  const std::string& key = p.state.LastKey;
  if (keys::IsExtended(key, keys::kUp)) {
    MenuUp(p);
  } else if (keys::IsExtended(key, keys::kDown)) {
    MenuDown(p);
  } else if (key == keys::kEsc) {
    return false;
  } else if (key == keys::kEnter) {
    return RunItem(p);
  } else if (keys::IsExtended(key, keys::kF1)) {
    p.state.HelpTopic = kMainHelpTopic;
    ShowHelp(p);
  } else {
    p.console.Beep();
  }
  return true;
}

}  // namespace

void NormaliseFloppyDrive(Program& p) {
  std::string& drive = p.state.FloppyDrive;
  const char letter =
      drive.empty() ? '\0' : static_cast<char>(std::toupper(static_cast<unsigned char>(drive[0])));
  if (letter != 'A' && letter != 'B') drive = "a:";
}

void DrawStatusBox(Program& p) {
  NormaliseFloppyDrive(p);
  p.console.SetColor(15, 5);
  ui::WindowSpec& w = p.state.WindowSpec;
  ui::ShapeWindow(w, kStatusBox);
  w.mode = 1;
  ui::FramedWindow(p.console, w);
  p.console.Locate(21, 4);
  p.console.PrintLine("Floppy is " + p.state.FloppyDrive);
}

void DrawMainMenu(Program& p) {
  ProgramState& s = p.state;
  p.console.SetColor(0, 3);
  p.console.Locate(kHintRow, kHintColumn);
  p.console.PrintLine("[Press F1 for Help]");
  for (int item = 1; item <= 4; ++item) {
    p.console.SetColor(0, item == 1 ? 7 : 3);
    p.console.Locate(kFirstItemRow + item - 1, kMenuColumn);
    p.console.PrintLine(s.MainMenuLabels[item - 1]);
  }
  for (int slot = 0; slot < 4; ++slot) s.MenuLabels[slot] = s.MainMenuLabels[slot];
  s.MenuRow = 1;
  s.MenuCount = 4;
  s.MenuColumn = kMenuColumn;
}

void MenuUp(Program& p) {
  MoveHighlight(p,
                [](ProgramState& s) { s.MenuRow = s.MenuRow == 1 ? s.MenuCount : s.MenuRow - 1; });
}

void MenuDown(Program& p) {
  MoveHighlight(p,
                [](ProgramState& s) { s.MenuRow = s.MenuRow == s.MenuCount ? 1 : s.MenuRow + 1; });
}

void ClearWorkArea(Program& p) {
  p.console.SetColor(0, 3);
  p.console.Locate(kHintRow, kHintColumn);
  p.console.PrintLine(std::string(19, '\xC4'));
  for (int row = 11; row <= 15; ++row) {
    p.console.Locate(row, 17);
    p.console.PrintBlanks(45);
  }
}

void RunMainMenu(Program& p) {
  p.state.DoneFlag = 0;
  do {
    p.state.LastKey = p.console.WaitKey();
    if (!HandleKey(p)) return;
  } while (p.state.DoneFlag != 1);
}

}  // namespace app

#include "config/options_menu.h"

#include "config/archive_editor.h"
#include "config/control_file.h"
#include "platform/core/keys.h"
#include "program/menu.h"
#include "program/prompts.h"
#include "program/splash.h"
#include "ui/text_helpers.h"

namespace config {

namespace keys = platform::keys;

namespace {

constexpr int kMenuColumn = 32;
constexpr int kFirstMenuRow = 11;
constexpr int kOptionsHelpTopic = 5;

enum class Item { kChangeFloppy = 1, kEditArchives = 2, kQuit = 3 };

void DrawOptionsMenu(program::Program& program) {
  auto& console = program.console;
  console.PlayTone(261, 1);
  console.PlayTone(130, 1);
  DrawMenuItems(program, program.state.OptionsMenuLabels);
  // The Options menu has one item less than the main menu it covers.
  console.Locate(kFirstMenuRow + 3, kMenuColumn);
  console.PrintBlanks(17);
}

// One key of the menu; true when the menu is left.
bool OnOptionsKey(program::Program& program) {
  auto& state = program.state;
  const std::string& key = state.LastKey;
  if (keys::IsExtended(key, keys::kUp)) {
    program::MenuUp(program);
  } else if (keys::IsExtended(key, keys::kDown)) {
    program::MenuDown(program);
  } else if (keys::IsExtended(key, keys::kF1)) {
    state.HelpTopic = kOptionsHelpTopic;
    program::ShowHelp(program);
  } else if (key == keys::kEsc) {
    if (state.ChangesMade) AskToSave(program);
    return true;
  } else if (key == keys::kEnter) {
    switch (static_cast<Item>(state.MenuRow)) {
      case Item::kChangeFloppy:
        ChangeFloppyDrive(program);
        break;
      case Item::kEditArchives:
        EditArchivesMenu(program);
        state.DoneFlag = 1;  // the menu draws itself again
        break;
      case Item::kQuit:
        if (state.ChangesMade) SaveControlFile(program);
        return true;
    }
  }
  return false;
}

void ShowFloppyDrive(program::Program& program) {
  auto& console = program.console;
  console.SetColor(15, 5);
  console.Locate(21, 4);
  console.PrintLine("Floppy is " + program.state.FloppyDrive);
  console.SetColor(0, 3);
}

}  // namespace

void DrawMenuItems(program::Program& program, const std::vector<std::string>& labels) {
  auto& console = program.console;
  auto& state = program.state;
  for (std::size_t k = 0; k < labels.size(); ++k) {
    console.SetColor(0, k == 0 ? 7 : 3);  // item 1 highlighted
    console.Locate(kFirstMenuRow + static_cast<int>(k), kMenuColumn);
    console.PrintLine(labels[k]);
  }
  for (std::size_t k = 0; k < state.MenuLabels.size(); ++k) {
    state.MenuLabels[k] = k < labels.size() ? labels[k] : std::string();
  }
  state.MenuRow = 1;
  state.MenuCount = static_cast<int>(labels.size());
  state.MenuColumn = kMenuColumn;
  state.DoneFlag = 0;
}

void OptionsMenu(program::Program& program) {
  for (;;) {
    DrawOptionsMenu(program);
    do {
      program::WaitKey(program);
      if (OnOptionsKey(program)) {
        program::DrawMainMenu(program);
        return;
      }
    } while (program.state.DoneFlag == 0);
  }
}

void ChangeFloppyDrive(program::Program& program) {
  auto& console = program.console;
  auto& state = program.state;
  program::ClearWorkArea(program);
  console.PlayTone(523, 2);
  state.DoneFlag = 0;
  for (;;) {
    ui::PrintCentered(console, "Enter new floppy drive", 11);
    ui::PrintCentered(console, "Press Esc to abort change", 13);
    program::AwaitAnswer(program, 16, 11, 52);
    console.SetColor(0);
    const std::string& key = state.LastKey;
    if (key == keys::kEsc) {
      state.DoneFlag = 1;
      program::ClearWorkArea(program);
      console.PlayTone(120, 3);
      return;
    }
    const char letter = program::UpperKey(key);
    if (letter == 'A' || letter == 'B') {
      state.FloppyDrive = key + ":";
      ShowFloppyDrive(program);
      program::ClearWorkArea(program);
      console.PlayTone(265, 2);
      console.PlayTone(440, 1);
      state.DoneFlag = 1;
      state.ChangesMade = true;
      return;
    }
    console.PlayTone(60, 4);
    ui::PrintCentered(console, "Must be A or B", 15);
  }
}

void AskToSave(program::Program& program) {
  auto& console = program.console;
  program::ClearWorkArea(program);
  ui::PrintCentered(console, "Changes were made, save them now?", 11);
  ui::PrintCentered(console, "Y/[N]", 13);
  program::AwaitAnswer(program, 16, 13, 43);
  console.SetColor(0);
  if (program::UpperKey(program.state.LastKey) == 'Y') SaveControlFile(program);
  program::ClearWorkArea(program);
}

}  // namespace config

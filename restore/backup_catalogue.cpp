// SPDX-License-Identifier: MIT
#include "restore/backup_catalogue.h"

#include "platform/core/keys.h"
#include "program/palette.h"
#include "program/prompts.h"
#include "program/scrolling_list.h"
#include "program/splash.h"
#include "restore/restore_steps.h"
#include "ui/text_helpers.h"

namespace restore {
namespace {

namespace keys = platform::keys;

constexpr int kListRight = 68;

// A directory line of a whole archive (NAME LZH) or of the first piece of a cut one (NAME L01).
bool IsBackupEntry(const std::string& line) {
  if (line.size() < 12) return false;
  const std::string extension = line.substr(9, 3);
  return extension == "L01" || UpperCase(extension) == "LZH";
}

void Choose(program::ProgramState& state) {
  std::string chosen = state.BackupCatalogue[state.ListPosition - 1];
  chosen.erase(chosen.find_last_not_of(' ') + 1);
  state.ChosenBackup = chosen;
  state.ChosenPosition = state.ListPosition;
}

}  // namespace

void ReadBackupCatalogue(program::Program& program) {
  Command(program, "dir " + program.state.FloppyDrive + " > " + kListingFile);
  std::vector<std::string>& catalogue = program.state.BackupCatalogue;
  catalogue.clear();
  for (const std::string& line : ReadListingLines(program)) {
    if (IsBackupEntry(line)) catalogue.push_back(line.substr(0, 12));
  }
}

void PickBackup(program::Program& program) {
  program::ProgramState& state = program.state;
  auto& console = program.console;
  console.SetPages(1, 1);
  state.WindowSpec.page = 1;
  state.WindowSpec.mode = 3;
  program::DrawSplash(program);
  ui::PrintCentered(console, "Use up/down arrows to move light bar", 11);
  ui::PrintCentered(console, "Press enter to select a backup", 13);
  program::DrawListWindow(program, kListRight, "");
  program::OpenPlainList(program, state.BackupCatalogue);
  for (;;) {
    program::WaitKey(program);
    const std::string& key = state.LastKey;
    if (keys::IsExtended(key, keys::kUp)) {
      program::MoveBarUp(program);
    } else if (keys::IsExtended(key, keys::kDown)) {
      program::MoveBarDown(program);
    } else if (key == keys::kEsc) {
      break;
    } else if (key == keys::kEnter) {
      Choose(state);
      console.PlayTone(0, 2);
      state.SelectionCount = 1;
      break;
    }
  }
  console.SetPages(0, 0);
  console.SetColor(program::colors::kWorkArea);
}

}  // namespace restore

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

void Choose(program::ProgramState& s) {
  std::string chosen = s.BackupCatalogue[s.ListPosition - 1];
  chosen.erase(chosen.find_last_not_of(' ') + 1);
  s.ChosenBackup = chosen;
  s.ChosenPosition = s.ListPosition;
}

}  // namespace

void ReadBackupCatalogue(program::Program& p) {
  Command(p, "dir " + p.state.FloppyDrive + " > " + kListingFile);
  std::vector<std::string>& catalogue = p.state.BackupCatalogue;
  catalogue.clear();
  for (const std::string& line : ReadListingLines(p)) {
    if (IsBackupEntry(line)) catalogue.push_back(line.substr(0, 12));
  }
}

void PickBackup(program::Program& p) {
  program::ProgramState& s = p.state;
  auto& console = p.console;
  console.SetPages(1, 1);
  s.WindowSpec.page = 1;
  s.WindowSpec.mode = 3;
  program::DrawSplash(p);
  ui::PrintCentered(console, "Use up/down arrows to move light bar", 11);
  ui::PrintCentered(console, "Press enter to select a backup", 13);
  program::DrawListWindow(p, kListRight, "");
  program::OpenPlainList(p, s.BackupCatalogue);
  for (;;) {
    program::WaitKey(p);
    const std::string& key = s.LastKey;
    if (keys::IsExtended(key, keys::kUp)) {
      program::MoveBarUp(p);
    } else if (keys::IsExtended(key, keys::kDown)) {
      program::MoveBarDown(p);
    } else if (key == keys::kEsc) {
      break;
    } else if (key == keys::kEnter) {
      Choose(s);
      console.PlayTone(0, 2);
      s.SelectionCount = 1;
      break;
    }
  }
  console.SetPages(0, 0);
  console.SetColor(program::colors::kWorkArea);
}

}  // namespace restore

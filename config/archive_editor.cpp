// SPDX-License-Identifier: MIT
#include "config/archive_editor.h"

#include <algorithm>
#include <array>
#include <span>
#include <string>
#include <string_view>

#include "config/archive_forms.h"
#include "platform/core/keys.h"
#include "program/light_bar_menu.h"
#include "program/menu.h"
#include "program/palette.h"
#include "program/prompts.h"
#include "program/splash.h"
#include "ui/text_helpers.h"

namespace config {

namespace colors = program::colors;
namespace keys = platform::keys;

namespace {

// The panel: columns 15 to 64; its shade of character 176 lies two columns right and one row
// below it.
constexpr int kPanelLeft = 15;
constexpr int kPanelWidth = 50;
constexpr int kArchiveLineWidth = 45;
constexpr int kShadeLeft = 17;
constexpr char kShadeCharacter = '\xB0';

struct PanelBand {
  int top, bottom;
  ui::ColorPair colors;
};
// The panel as EditScreen draws it.
constexpr std::array<PanelBand, 3> kEditScreenBands{{
    {8, 11, colors::kBackdrop},   // archive line and field rows
    {12, 12, colors::kWorkArea},  // message bar
    {13, 23, colors::kNotice},    // prompts
}};
// As ClearEditArea leaves it: the archive line kept, the message bar in bright white.
constexpr std::array<PanelBand, 3> kClearedBands{{
    {9, 11, colors::kBackdrop},
    {12, 12, colors::kMessageBar},
    {13, 23, colors::kNotice},
}};

constexpr int kMenuColumn = 32;

void BlankBands(program::Program& program, std::span<const PanelBand> bands) {
  auto& console = program.console;
  for (const PanelBand& band : bands) {
    console.SetColor(band.colors);
    for (int row = band.top; row <= band.bottom; ++row) {
      console.Locate(row, kPanelLeft);
      console.PrintBlanks(kPanelWidth);
    }
  }
}

void DrawShade(program::Program& program) {
  auto& console = program.console;
  const std::string shade(kPanelWidth, kShadeCharacter);
  console.SetColor(colors::kShade);
  for (int row = 9; row <= 23; ++row) {
    console.Locate(row, kShadeLeft);
    console.PrintLine(shade);
  }
  // The last row without a line end, so that the screen does not scroll.
  console.Locate(24, kShadeLeft);
  console.PrintText(shade);
}

void ShowArchive(program::Program& program, int slot) {
  const program::ArchiveEntry& entry = program.state.ArchiveTable[slot - 1];
  BlankArchiveLine(program);
  PrintOnArchiveLine(program, 17, entry.SourceSpec + "  " + entry.BackupName);
}

// True (after the notice) when there is nothing to change or delete.
bool TableEmpty(program::Program& program) {
  program.console.SetColor(colors::kNotice);
  if (program.state.ArchiveCount > 0) return false;
  NoArchivesToEdit(program);
  return true;
}

// The question under the archive shown; the key stays in LastKey.
void AskAboutArchive(program::Program& program, std::string_view question) {
  auto& console = program.console;
  console.SetColor(colors::kBackdrop);
  ui::PrintCentered(console, question, 10);
  program::AwaitAnswer(program, colors::kBlinkingWhite, 10, 54);
}

// Steps through the archives until one is chosen with "Y": its slot, or 0 after Esc.
int ChooseArchive(program::Program& program, std::string_view which, std::string_view question) {
  auto& state = program.state;
  ui::PrintCentered(program.console, which, 14);
  program::EscHint(program);
  ArchiveBrowse browse;
  for (;;) {
    ArchiveBrowser(program, browse);
    AskAboutArchive(program, question);
    if (state.LastKey == keys::kEsc) return 0;
    if (program::UpperKey(state.LastKey) == 'Y') return browse.index;
  }
}

void EndAction(program::Program& program) {
  program::ShowMainPage(program);
  program.state.DoneFlag = 0;
}

void DeleteChosen(program::Program& program, int slot) {
  RemoveArchive(program.state, slot);
  program.state.ChangesMade = true;
  BlankArchiveLine(program);
  ClearEditArea(program);
  ui::PrintCentered(program.console, "Archive Deleted, press any key", 14);
  program::WaitKey(program);
}

// Steps through the table until an archive is chosen, acts on its slot and ends the action.
template <typename Act>
void ActOnChosenArchive(program::Program& program, std::string_view which,
                        std::string_view question, Act act) {
  if (TableEmpty(program)) return;
  const int slot = ChooseArchive(program, which, question);
  if (slot > 0) act(program, slot);
  EndAction(program);
}

void DrawArchiveMenu(program::Program& program) {
  program::ClearWorkArea(program);
  program.console.PlayTone(261, 1);
  program.console.PlayTone(130, 1);
}

// An action ends with page 0 shown again, the menu as it was; a DoneFlag it set leaves the menu.
program::MenuAction Action(void (*action)(program::Program&)) {
  return [action](program::Program& program) {
    EditScreen(program);
    action(program);
    return program::MenuNext::kStay;
  };
}

program::MenuNext Quit(program::Program& program) {
  program.state.DoneFlag = 1;
  return program::MenuNext::kLeave;
}

}  // namespace

void EditArchivesMenu(program::Program& program) {
  program::RunLightBarMenu(program, {.draw = DrawArchiveMenu,
                                     .column = kMenuColumn,
                                     .items = {{"    Add Archive  ", Action(AddArchive)},
                                               {"  Change Archive ", Action(ChangeArchive)},
                                               {"  Delete Archive ", Action(DeleteArchive)},
                                               {"      Quit       ", Quit}},
                                     .escape = program::LeaveMenu});
}

void EditScreen(program::Program& program) {
  auto& console = program.console;
  console.SetPages(1, 1);
  console.SetColor(colors::kPlain);
  console.ClearScreen();
  program::DrawLogo(console);
  DrawShade(program);
  BlankBands(program, kEditScreenBands);
}

void ClearEditArea(program::Program& program) { BlankBands(program, kClearedBands); }

void NoArchivesToEdit(program::Program& program) {
  program::ShowNotice(program, "No Archives defined",
                      "Go to Add Archives and define desired archives");
}

void BlankArchiveLine(program::Program& program) {
  program.console.SetColor(colors::kBackdrop);
  program.console.Locate(8, kPanelLeft);
  program.console.PrintBlanks(kArchiveLineWidth);
}

void PrintOnArchiveLine(program::Program& program, int column, std::string_view text) {
  auto& console = program.console;
  const int last = console.Columns();
  console.SetColor(colors::kBackdrop);
  console.Locate(8, std::min(column, last), 0);
  const int room = std::max(0, last - column + 1);
  console.PrintLine(text.substr(0, std::min<std::size_t>(text.size(), room)));
}

void ArchiveBrowser(program::Program& program, ArchiveBrowse& browse) {
  auto& console = program.console;
  if (browse.wrapped) {
    browse.index = 1;
    browse.wrapped = false;
    console.SetColor(colors::kWorkArea);
    console.Locate(12, kPanelLeft);
    console.PrintBlanks(kPanelWidth);
  } else {
    ++browse.index;
  }
  if (browse.index > program.state.ArchiveCount) {
    console.Beep();
    console.SetColor(colors::kWorkArea);
    ui::PrintCentered(console, "Last Archive", 12);
    --browse.index;
    browse.wrapped = true;
    return;
  }
  ShowArchive(program, browse.index);
}

void ChangeArchive(program::Program& program) {
  ActOnChosenArchive(program, "Is the above archive the one to change?",
                     "Change this Archive? Y/[N]", ChangeArchiveForm);
}

void DeleteArchive(program::Program& program) {
  ActOnChosenArchive(program, "Is the above archive the one to delete?",
                     "Delete this Archive? Y/[N]", DeleteChosen);
}

void RemoveArchive(program::ProgramState& state, int slot) {
  for (int j = slot; j < state.ArchiveCount; ++j) {
    state.ArchiveTable[j - 1] = state.ArchiveTable[j];
  }
  --state.ArchiveCount;
}

}  // namespace config

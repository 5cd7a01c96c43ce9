// SPDX-License-Identifier: MIT
#include "config/options_menu.h"

#include "config/archive_editor.h"
#include "config/control_file.h"
#include "platform/core/keys.h"
#include "program/light_bar_menu.h"
#include "program/menu.h"
#include "program/palette.h"
#include "program/prompts.h"
#include "program/splash_texts.h"
#include "ui/text_helpers.h"

namespace config {

namespace colors = program::colors;
namespace keys = platform::keys;

namespace {

void SoundOptionsMenu(program::Program& program) {
  program.console.PlayTone(261, 1);
  program.console.PlayTone(130, 1);
}

program::MenuNext ChangeFloppy(program::Program& program) {
  ChangeFloppyDrive(program);
  return program::MenuNext::kRedraw;
}

program::MenuNext EditArchives(program::Program& program) {
  EditArchivesMenu(program);
  return program::MenuNext::kRedraw;
}

program::MenuNext Quit(program::Program& program) {
  if (program.state.ChangesMade) SaveControlFile(program);
  return program::MenuNext::kLeave;
}

program::MenuNext Escape(program::Program& program) {
  if (program.state.ChangesMade) AskToSave(program);
  return program::MenuNext::kLeave;
}

}  // namespace

void OptionsMenu(program::Program& program) {
  program::RunLightBarMenu(program, {.draw = SoundOptionsMenu,
                                     .column = 32,
                                     .items = {{"  Change Floppy  ", ChangeFloppy},
                                               {"  Edit Archives  ", EditArchives},
                                               {"      Quit       ", Quit}},
                                     .escape = Escape,
                                     .help_topic = program::help::kOptionsMenu});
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
    program::AwaitAnswer(program, colors::kBlinkingBlack, 11, 52);
    console.SetColor(colors::kBlack);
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
      program::PrintFloppyDrive(program);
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
  program::AwaitAnswer(program, colors::kBlinkingBlack, 13, 43);
  console.SetColor(colors::kBlack);
  if (program::UpperKey(program.state.LastKey) == 'Y') SaveControlFile(program);
  program::ClearWorkArea(program);
}

}  // namespace config

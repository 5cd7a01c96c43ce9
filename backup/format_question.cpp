// SPDX-License-Identifier: MIT
#include "backup/format_question.h"

#include <array>
#include <string>

#include "backup/backup_steps.h"
#include "platform/core/keys.h"
#include "platform/fat/diskette_kind.h"
#include "program/light_bar_menu.h"
#include "program/menu.h"
#include "program/palette.h"
#include "program/prompts.h"
#include "program/splash.h"
#include "program/splash_texts.h"
#include "program/tool_screen.h"
#include "ui/text_helpers.h"

namespace backup {
namespace {

namespace keys = platform::keys;

constexpr int kAnswerColumn = 60;
constexpr int kTypeColumn = 34;

using platform::fat::DisketteType;

// The diskette-type menu's items: each label beside the type it chooses.
struct TypeItem {
  const char* label;
  DisketteType type;
};
constexpr std::array<TypeItem, 4> kTypeMenu{{{"360KB  5.25", DisketteType::k360K},
                                             {"1.2MB  5.25", DisketteType::k1200K},
                                             {"720KB  3.5 ", DisketteType::k720K},
                                             {"1.44MB 3.5 ", DisketteType::k1440K}}};

// The three prompt rows and the row of the answer mark.
struct Prompt {
  std::array<std::string, 3> rows;  // rows 11, 13, 15
  int answer_row;
};

Prompt PromptFor(const Program& program, const BackupState& backup, DisketteTurn turn, int number,
                 int count) {
  const std::string question = "Do you wish to Format the disk? Y/[N]?";
  if (turn == DisketteTurn::kFirstDiskette) {
    return {{"Insert " + backup.DayLabel + " diskette in drive " + program.state.FloppyDrive,
             question, "Press Esc to abort"},
            13};
  }
  return {{"This backup will take " + std::to_string(count) + " disk(s)",
           "Insert diskette  " + std::to_string(number), question},
          15};
}

void Format(Program& program, BackupState& backup) {
  SelectDisketteType(program, backup);
  if (program.state.AbortFlag != 0) return;
  program::ClearToolScreen(program);
  program::HoldIfFailed(program, Command(program, "format " + program.state.FloppyDrive + " " +
                                                      backup.FormatSwitches));
  RedrawBaseScreen(program);
}

// The consent to lose the diskette's data; only "N" refuses it.
void DataWarning(Program& program) {
  program::ClearWorkArea(program);
  ui::PrintCentered(program.console, "All Data on the Diskette will be lost", 11);
  ui::PrintCentered(program.console, "Ok to proceed? [Y]/N?", 13);
  Answer(program, 13, 51);
  if (program::UpperKey(program.state.LastKey) == 'N') program.state.AbortFlag = 1;
}

void BlankTypeHint(Program& program) {
  program.console.SetColor(program::colors::kWorkArea);
  program.console.Locate(16, 22);
  program.console.PrintBlanks(35);
}

void AskHighDensity(Program& program, BackupState& backup) {
  program::ClearWorkArea(program);
  ui::PrintCentered(program.console, "Is floppy drive High Density?", 11);
  ui::PrintCentered(program.console, "Y/[N]", 13);
  Answer(program, 13, 43);
  const std::string& key = program.state.LastKey;
  if (key == keys::kEsc) {
    program.state.AbortFlag = 1;
    return;
  }
  backup.FormatSwitches = program::UpperKey(key) == 'Y' ? "/4" : "";
}

// 1.2 MB and 1.44 MB diskettes are formatted as the drive's own type, without a switch.
void TakeType(Program& program, BackupState& backup, DisketteType type) {
  if (type == DisketteType::k360K) {
    AskHighDensity(program, backup);
    return;
  }
  backup.FormatSwitches = type == DisketteType::k720K ? "/n:9 /t:80" : "";
}

void DrawTypeMenu(Program& program) {
  program::ClearWorkArea(program);
  program.console.SetColor(program::colors::kWorkArea);
  ui::PrintCentered(program.console, "Select type diskette, Esc to abort", 16);
  program.state.AbortFlag = 0;
}

}  // namespace

void SelectDisketteType(Program& program, BackupState& backup) {
  using program::MenuNext;
  const auto take = [&](DisketteType type) {
    return [&backup, type](Program& program) {
      BlankTypeHint(program);
      TakeType(program, backup, type);
      return MenuNext::kLeave;
    };
  };
  program::LightBarMenu menu{
      .draw = DrawTypeMenu,
      .column = kTypeColumn,
      .escape =
          [](Program& program) {
            program.state.AbortFlag = 1;
            BlankTypeHint(program);
            return MenuNext::kLeave;
          },
  };
  for (const TypeItem& item : kTypeMenu) menu.items.push_back({item.label, take(item.type)});
  program::RunLightBarMenu(program, menu);
}

void FormatQuestion(Program& program, BackupState& backup, DisketteTurn turn, int number,
                    int count) {
  auto& console = program.console;
  auto& state = program.state;
  const bool first = turn == DisketteTurn::kFirstDiskette;
  program::ClearWorkArea(program);
  console.SetColor(program::colors::kWorkArea);
  console.Locate(17, 19);
  console.PrintLine("[Press F1 for Help]");
  if (first) {
    console.PlayTone(440, 2);
    console.PlayTone(265, 1);
  }
  const Prompt prompt = PromptFor(program, backup, turn, number, count);
  for (int line = 0; line < 3; ++line) ui::PrintCentered(console, prompt.rows[line], 11 + 2 * line);
  Answer(program, prompt.answer_row, kAnswerColumn);
  for (;;) {
    const std::string& key = state.LastKey;
    if (first && key == keys::kEsc) {
      state.AbortFlag = 1;
      return;
    }
    if (program::UpperKey(key) == 'Y') {
      Format(program, backup);
      if (state.AbortFlag != 0) return;
      break;
    }
    if (keys::IsExtended(key, keys::kF1)) {
      state.HelpTopic = first ? program::help::kFirstDiskette : program::help::kNextDiskette;
      program::ShowHelp(program);
      if (first) {
        program::WaitKey(program);
        continue;
      }
    }
    DataWarning(program);
    if (state.AbortFlag != 0) return;
    break;
  }
  if (!first) {
    program::ClearWorkArea(program);
    BlinkingNotice(program, "Working....", 11);
  }
}

}  // namespace backup

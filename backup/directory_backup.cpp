// SPDX-License-Identifier: MIT
#include "backup/directory_backup.h"

#include <string>

#include "backup/backup_steps.h"
#include "platform/core/keys.h"
#include "program/palette.h"
#include "program/prompts.h"
#include "sys/disk_services.h"
#include "ui/edit_field.h"
#include "ui/text_helpers.h"

namespace backup {
namespace {

namespace keys = platform::keys;

constexpr int kFieldRow = 11;
constexpr int kFieldColumn = 27;

// Rows 10 to 14 from `column`, `count` blanks each, in the work area's colours.
void BlankRows(Program& program, int column, int count) {
  program.console.SetColor(program::colors::kWorkArea);
  for (int row = 10; row <= 14; ++row) {
    program.console.Locate(row, column);
    program.console.PrintBlanks(count);
  }
}

void CursorOff(Program& program) {
  auto& console = program.console;
  console.Locate(console.CursorRow(), console.CursorColumn(), 0);
}

// An input field of `width` at row 11, column 27; "" when the user gave up.
std::string Field(Program& program, int width) {
  std::string text;
  program.console.Locate(kFieldRow, kFieldColumn);
  ui::EditField(program.console, text, width, program.state.LastKey);
  return text;
}

void RefuseDrive(Program& program, const char* words) {
  program.console.Beep();
  program.console.Locate(14, 30);
  program.console.PrintBlanks(25);
  ui::PrintCentered(program.console, words, 14);
}

// The drive letter C to Z; "" on Esc or Enter.
std::string AskDrive(Program& program) {
  BlankRows(program, 30, 25);
  ui::PrintCentered(program.console, "Enter disk drive of directory", 10);
  ui::PrintCentered(program.console, "Drive ", 12);
  for (Answer(program, 12, 43);; program::WaitKey(program)) {
    const std::string& key = program.state.LastKey;
    if (key == keys::kEsc || key == keys::kEnter) return {};
    const char letter = program::UpperKey(key);
    if (letter <= 'B' || letter >= '[') {
      RefuseDrive(program, "Drive must be C - Z");
    } else if (!MeasureDrive(program, std::string(1, letter)).exists) {
      RefuseDrive(program, "No such drive");
    } else {
      return key + ":";
    }
  }
}

// The directory, beginning with "\", that exists on the drive; "" when the user gave up.
std::string AskDirectory(Program& program, const std::string& drive) {
  BlankRows(program, 25, 30);
  ui::PrintCentered(program.console, "Enter directory to backup", 10);
  for (;;) {
    std::string directory = Field(program, 20);
    if (directory.empty()) return {};
    if (directory.front() != '\\') directory = "\\" + directory;
    Command(program, drive);
    int exists = 0;
    program.trap.Run(TrapLocation::kBackupSourceCheck,
                     [&] { program.disk.DirectoryExists(directory, exists); });
    if (exists != 0) return directory;
    program.console.Beep();
    program.console.SetColor(program::colors::kWorkArea);
    ui::PrintCentered(program.console, "Directory does not exist", 13);
    program.console.Locate(kFieldRow, kFieldColumn);
    program.console.PrintBlanks(20);
  }
}

// "*.*", or the pattern typed after "N"; "" when the user gave up.
std::string AskPattern(Program& program) {
  ui::PrintCentered(program.console, "Backup all files? [Y]/N", 10);
  Answer(program, 10, 52);
  if (program::UpperKey(program.state.LastKey) != 'N') return "*.*";
  ui::PrintCentered(program.console, "Enter wildcard or file name", 10);
  return Field(program, 20);
}

bool Confirmed(Program& program, const std::string& spec) {
  BlankRows(program, 26, 30);
  program.console.Locate(10, 26);
  program.console.PrintLine("Backup " + spec);
  program.console.Locate(12, 36);
  program.console.PrintLine("[Y]/N");
  Answer(program, 12, 42);
  return program::UpperKey(program.state.LastKey) != 'N';
}

// The source spec asked for, confirmed; "" when the user gave up.
std::string AskSource(Program& program) {
  for (;;) {
    const std::string drive = AskDrive(program);
    if (drive.empty()) return {};
    const std::string directory = AskDirectory(program, drive);
    CursorOff(program);
    if (directory.empty()) return {};
    BlankRows(program, 26, 30);
    const std::string pattern = AskPattern(program);
    CursorOff(program);
    if (pattern.empty()) return {};
    const std::string spec = drive + directory + "\\" + pattern;
    if (Confirmed(program, spec)) return spec;
  }
}

}  // namespace

void DirectoryBackupDialog(Program& program, BackupState& backup) {
  const std::string spec = AskSource(program);
  if (spec.empty()) {
    program.state.AbortFlag = 1;
    return;
  }
  BlankRows(program, 26, 30);
  ui::PrintCentered(program.console, "Enter 4 char name for backup", 10);
  const std::string name = Field(program, 4);
  CursorOff(program);
  if (name.empty()) {
    program.state.AbortFlag = 1;
    return;
  }
  backup.OneDirectory = {spec, name};
  backup.Scope = BackupScope::kOneDirectory;
}

}  // namespace backup

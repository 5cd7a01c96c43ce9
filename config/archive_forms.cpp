// SPDX-License-Identifier: MIT
#include "config/archive_forms.h"

#include <array>

#include "config/archive_editor.h"
#include "platform/core/keys.h"
#include "platform/core/text.h"
#include "program/palette.h"
#include "program/prompts.h"
#include "program/trap_locations.h"
#include "sys/command_shell.h"
#include "sys/disk_services.h"
#include "ui/edit_field.h"
#include "ui/text_helpers.h"

namespace config {

namespace colors = program::colors;
namespace keys = platform::keys;

namespace {

constexpr int kFieldRow = 10;
constexpr int kLabelColumn = 17;

// AddArchive asks ("Enter ..."); the archive form, in both modes, offers a change.
enum class Form { kAdd, kChange };
enum class Part { kDrive, kDirectory, kPattern, kName };

struct PartLayout {
  std::string_view label;  // on row 10 from column 17
  int input_column;
  int width;
  std::string_view subject;  // the prompt on row 13, after "Enter " or "Change "
  std::string_view row14, row15;
  bool esc_hint_when_adding;
  bool starts_field;  // begins a field of the control file
};

constexpr std::array<PartLayout, 4> kParts{{
    {"Drive ", 23, 1, "disk drive of new archive", "", "", true, true},
    {"Directory", 27, 20, "directory to backup", "Do not include back slash", "", true, false},
    {"File Pattern", 30, 20, "file pattern to backup", "eg. *.txt  - will backup all files with",
     ".txt extension", false, false},
    {"Backup Name", 29, 4, "backup name, 4 characters max", "", "", false, true},
}};

const PartLayout& Layout(Part part) { return kParts[static_cast<int>(part)]; }

enum class Answer { kYes, kNo, kAbandon };

// What the reader of the control file would split or swallow, taken out.
std::string WithoutBreakers(std::string_view text, bool starts_field) {
  std::string kept;
  for (char ch : text) {
    if (ch != ',') kept += ch;
  }
  if (starts_field) {
    for (auto first = kept.find_first_not_of(' '); first != std::string::npos && kept[first] == '"';
         first = kept.find_first_not_of(' ')) {
      kept.erase(first, 1);
    }
  }
  return kept;
}

void ShowPrompts(program::Program& program, Form form, Part part) {
  auto& console = program.console;
  const PartLayout& layout = Layout(part);
  console.SetColor(colors::kNotice);
  const std::string verb = form == Form::kAdd ? "Enter " : "Change ";
  ui::PrintCentered(console, verb + std::string(layout.subject), 13);
  if (!layout.row14.empty()) ui::PrintCentered(console, layout.row14, 14);
  if (!layout.row15.empty()) ui::PrintCentered(console, layout.row15, 15);
  if (form == Form::kAdd && layout.esc_hint_when_adding) program::EscHint(program);
  console.SetColor(colors::kBackdrop);
}

void ShowPart(program::Program& program, Form form, Part part) {
  ClearEditArea(program);
  ShowPrompts(program, form, part);
  program.console.Locate(kFieldRow, kLabelColumn);
  program.console.PrintText(Layout(part).label);
}

// The input field of a part. A text that the control file could not hold is refused with the
// field's own tone and offered again without the offending characters.
void EditPart(program::Program& program, Part part, std::string& text) {
  const PartLayout& layout = Layout(part);
  for (;;) {
    program.console.Locate(kFieldRow, layout.input_column);
    int width = layout.width;
    ui::EditField(program.console, text, width, program.state.LastKey);
    if (FitsControlFile(text, layout.starts_field)) return;
    ui::FieldEdgeTone(program.console);
    text = WithoutBreakers(text, layout.starts_field);
  }
}

void AskPart(program::Program& program, Form form, Part part, std::string& text) {
  ShowPart(program, form, part);
  EditPart(program, part, text);
}

void HideCursor(program::Program& program) {
  auto& console = program.console;
  console.Locate(console.CursorRow(), console.CursorColumn(), 0);
}

std::string WithBackslashes(std::string directory) {
  if (directory.empty() || directory.front() != '\\') directory.insert(0, "\\");
  if (directory.back() != '\\') directory += '\\';
  return directory;
}

// Asks until the name's archive file is no other archive's; `own_slot` is the archive being
// changed (0 for a new one).
void AskName(program::Program& program, Form form, ArchiveParts& parts, int own_slot) {
  auto& console = program.console;
  ShowPart(program, form, Part::kName);
  for (;;) {
    console.SetColor(colors::kBackdrop);
    EditPart(program, Part::kName, parts.name);
    const int other = EntrySharingName(program.state, parts.name, own_slot);
    if (other == 0) return;
    console.Beep();
    console.SetColor(colors::kWorkArea);
    ui::PrintCentered(console, "Backup name used by archive " + std::to_string(other), 12);
    parts.name.clear();
  }
}

void AskPatternAndName(program::Program& program, Form form, ArchiveParts& parts, int own_slot) {
  AskPart(program, form, Part::kPattern, parts.pattern);
  PrintOnArchiveLine(program, 19 + static_cast<int>(parts.directory.size()), parts.pattern);
  AskName(program, form, parts, own_slot);
  PrintOnArchiveLine(program, 20 + static_cast<int>(parts.directory.size() + parts.pattern.size()),
                     parts.name);
}

Answer Confirm(program::Program& program) {
  auto& console = program.console;
  ClearEditArea(program);
  console.SetColor(colors::kNotice);
  ui::PrintCentered(console, "Are the above enteries correct?", 13);
  program::EscHint(program);
  console.SetColor(colors::kBackdrop);
  console.Locate(kFieldRow, kLabelColumn);
  console.PrintText("Correct? [Y]/N?");
  program::AwaitAnswer(program, colors::kBlinkingWhite, kFieldRow, 33);
  if (program.state.LastKey == keys::kEsc) return Answer::kAbandon;
  return program::UpperKey(program.state.LastKey) == 'N' ? Answer::kNo : Answer::kYes;
}

// A single key, C to Z in either case; false on Esc.
bool AskNewDrive(program::Program& program, std::string& letter) {
  auto& console = program.console;
  ShowPrompts(program, Form::kAdd, Part::kDrive);
  ui::PrintCentered(console, Layout(Part::kDrive).label, kFieldRow);
  console.SetColor(colors::kBlinkingWhite);
  console.Locate(kFieldRow, 44);
  console.PrintText("_");
  console.SetColor(colors::kBrightWhite);
  for (;;) {
    program::WaitKey(program);
    const std::string& key = program.state.LastKey;
    if (key == keys::kEsc) return false;
    const char upper = program::UpperKey(key);
    if (upper > 'B' && upper < '[') {
      letter = key;
      PrintOnArchiveLine(program, 17, letter + ":");
      return true;
    }
    console.Beep();
    console.SetColor(colors::kWorkArea);
    ui::PrintCentered(console, "Drive must be C - Z", 12);
  }
}

// Whether `directory` (from the root, no drive) exists on the drive of `letter`. The drive is
// made current for the check, as the command interpreter would. DOS leaves the current drive
// alone when asked to select one it does not have, so such a drive is answered no first (the
// free-space query's -1 sectors per cluster); otherwise C: would be checked in its place.
bool DirectoryOnDrive(program::Program& program, const std::string& letter,
                      const std::string& directory) {
  return program.trap.Run(program::TrapLocation::kArchiveDirectoryCheck, [&] {
    const std::string drive = letter + ":";
    int free_clusters = 0, total_clusters = 0, bytes_per_sector = 0, sectors_per_cluster = 0;
    program.disk.DiskFreeSpace(drive, free_clusters, total_clusters, bytes_per_sector,
                               sectors_per_cluster);
    if (sectors_per_cluster == -1) return false;
    program.shell.RunCommand(drive);
    int result = 0;
    program.disk.DirectoryExists(directory, result);
    return result != 0;
  });
}

// Asks until the directory exists on the chosen drive; false when left empty or with Esc.
bool AskNewDirectory(program::Program& program, ArchiveParts& parts) {
  auto& console = program.console;
  ShowPart(program, Form::kAdd, Part::kDirectory);
  for (;;) {
    console.SetColor(colors::kBackdrop);
    parts.directory.clear();
    EditPart(program, Part::kDirectory, parts.directory);
    if (parts.directory.empty() || program.state.LastKey == keys::kEsc) {
      HideCursor(program);
      return false;
    }
    if (parts.directory.front() != '\\') parts.directory.insert(0, "\\");
    if (DirectoryOnDrive(program, parts.letter, parts.directory)) break;
    console.Beep();
    console.SetColor(colors::kWorkArea);
    ui::PrintCentered(console, "Directory does not exist", 12);
  }
  program.shell.RunCommand("c:");
  parts.directory = WithBackslashes(parts.directory);
  PrintOnArchiveLine(program, 19, parts.directory);
  return true;
}

// Every part once more, each starting from what it holds.
void EditAllParts(program::Program& program, ArchiveParts& parts, int own_slot) {
  BlankArchiveLine(program);
  AskPart(program, Form::kChange, Part::kDrive, parts.letter);
  PrintOnArchiveLine(program, 17, parts.letter + ":");
  AskPart(program, Form::kChange, Part::kDirectory, parts.directory);
  parts.directory = WithBackslashes(parts.directory);
  PrintOnArchiveLine(program, 19, parts.directory);
  AskPatternAndName(program, Form::kChange, parts, own_slot);
}

// The archive form; `slot` 0 is re-edit mode, otherwise the parts are reloaded from the slot
// at every start. True when confirmed.
bool RunArchiveForm(program::Program& program, ArchiveParts& parts, int slot) {
  for (;;) {
    if (slot > 0) parts = SplitArchive(program.state.ArchiveTable[slot - 1]);
    EditAllParts(program, parts, slot);
    switch (Confirm(program)) {
      case Answer::kAbandon:
        return false;
      case Answer::kNo:
        continue;
      case Answer::kYes:
        return true;
    }
  }
}

void Store(program::Program& program, int slot, const ArchiveParts& parts) {
  program::ArchiveEntry& entry = program.state.ArchiveTable[slot - 1];
  entry.SourceSpec = parts.SourceSpec();
  entry.BackupName = parts.name;
  program.state.ChangesMade = true;
}

void Acknowledge(program::Program& program, std::string_view words) {
  ClearEditArea(program);
  program.console.SetColor(colors::kNotice);
  ui::PrintCentered(program.console, words, 14);
  program::WaitKey(program);
}

}  // namespace

ArchiveParts SplitArchive(const program::ArchiveEntry& entry) {
  const std::string& spec = entry.SourceSpec;
  ArchiveParts parts;
  parts.letter = spec.substr(0, 1);
  const std::string rest = spec.size() > 2 ? spec.substr(2) : std::string();
  const platform::PathParts cut = platform::SplitPath(rest, "\\");
  parts.directory = cut.folder;
  parts.pattern = cut.name;
  parts.name = entry.BackupName;
  return parts;
}

int EntrySharingName(const program::ProgramState& state, const std::string& name, int own_slot) {
  if (name.empty()) return 0;
  const std::string key = platform::UpperCase(name.substr(0, 4));
  for (int slot = 1; slot <= state.ArchiveCount; ++slot) {
    if (slot != own_slot &&
        platform::UpperCase(state.ArchiveTable[slot - 1].BackupName.substr(0, 4)) == key)
      return slot;
  }
  return 0;
}

bool FitsControlFile(std::string_view text, bool starts_field) {
  return WithoutBreakers(text, starts_field) == text;
}

void AddArchive(program::Program& program) {
  auto& state = program.state;
  if (state.ArchiveCount >= program::kArchiveSlots) {
    program::ShowNotice(program, "All 20 archives are defined",
                        "Delete an archive before adding another");
    return;
  }
  ArchiveParts parts;
  if (!AskNewDrive(program, parts.letter) || !AskNewDirectory(program, parts)) {
    program::ShowMainPage(program);
    return;
  }
  AskPatternAndName(program, Form::kAdd, parts, 0);
  const Answer answer = Confirm(program);
  if (answer == Answer::kAbandon || (answer == Answer::kNo && !ReEditArchiveForm(program, parts))) {
    program::ShowMainPage(program);
    return;
  }
  ++state.ArchiveCount;
  Store(program, state.ArchiveCount, parts);
  state.DoneFlag = 0;
  Acknowledge(program, "Archive added, press any key");
  program::ShowMainPage(program);
}

bool ChangeArchiveForm(program::Program& program, int slot) {
  ArchiveParts parts;
  if (!RunArchiveForm(program, parts, slot)) return false;
  Store(program, slot, parts);
  program.state.DoneFlag = 1;
  Acknowledge(program, "Archive changed, press any key");
  return true;
}

bool ReEditArchiveForm(program::Program& program, ArchiveParts& parts) {
  return RunArchiveForm(program, parts, 0);
}

}  // namespace config

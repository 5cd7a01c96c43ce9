// SPDX-License-Identifier: MIT
#include "backup/archive_building.h"

#include <cctype>
#include <cstring>

#include "backup/backup_steps.h"
#include "backup/diskette_plan.h"
#include "platform/core/text.h"
#include "platform/shell/exit_codes.h"
#include "program/menu.h"
#include "program/prompts.h"
#include "program/tool_screen.h"
#include "program/work_directory.h"
#include "sys/command_shell.h"
#include "sys/disk_services.h"
#include "ui/text_helpers.h"

namespace backup {
namespace {

constexpr std::size_t kLongestCommandLine = 124;
constexpr std::size_t kLongestShownText = 45;

bool IsNameCharacter(char c) {
  const auto code = static_cast<unsigned char>(c);
  return code >= 128 || std::isalnum(code) || (c != '\0' && std::strchr("!#$%&'()-@^_`{}~", c));
}

// Why the archiver must not be run with this line: a name that is no DOS file name, or a source
// that would redirect or pipe the command or make it too long. "" when it may run.
std::string RefusalOf(const std::string& base_name, const std::string& spec,
                      const std::string& line) {
  for (char c : base_name) {
    if (!IsNameCharacter(c)) return "Backup name cannot name a file";
  }
  if (spec.find_first_of("<>|") != std::string::npos) return "Source holds < > or |";
  if (line.size() > kLongestCommandLine) return "Source too long for the command line";
  return {};
}

// "/s:" + the work directory + a blank for a source that can hold the work directory: one in
// the root of C:, or relative to C:'s current directory, which is the work directory.
std::string WorkDirectorySkip(const std::string& spec) {
  if (spec.size() < 2 || platform::UpperChar(spec[0]) != 'C' || spec[1] != ':') return {};
  const std::string rest = spec.substr(2);
  const bool in_root = !rest.empty() && rest[0] == '\\' && rest.find('\\', 1) == std::string::npos;
  const bool relative = rest.empty() || rest[0] != '\\';
  return in_root || relative ? "/s:c:\\tmp$$$ " : "";
}

// What the archiver's exit status means for the archive: "" when it was written or had
// nothing to archive (the skip notice finds out which), otherwise why it is left out. Files
// it could not archive are counted; a failed run's screen is held for its lines to be read.
std::string ReasonOf(Program& program, BackupState& backup, int status,
                     const std::string& base_name) {
  namespace exitcode = platform::shell::exitcode;
  if (status == exitcode::kDone || status == exitcode::kNothingFound) return {};
  program::HoldToolScreen(program);
  if (exitcode::IsCount(status)) {
    backup.FilesNotArchived += status;
    int exists = 0;
    program.trap.Run(TrapLocation::kBackupWorkDirectoryCheck,
                     [&] { program.disk.FileExists(base_name + ".LZH", exists); });
    return exists != 0 ? "" : "No file could be read";
  }
  ++backup.SkippedArchives;
  return status == exitcode::kDiskFull ? "Disk full on drive C:" : "Archive could not be written";
}

// Says that a further entry of the same backup name is left out, and waits for a key.
void SameNameNotice(Program& program, const BuildPair& pair, int first_entry) {
  auto& console = program.console;
  RedrawBaseScreen(program);
  program::ClearWorkArea(program);
  console.PlayTone(60, 4);
  ui::PrintCentered(console,
                    platform::UpperCase(pair.BackupName.substr(0, 4)) +
                        " has the backup name of entry " + std::to_string(first_entry) +
                        ", skipped",
                    11);
  ui::PrintCentered(console, pair.SourceSpec.substr(0, kLongestShownText), 12);
  ui::PrintCentered(console, "Press any key to continue", 14);
  program::WaitKey(program);
}

}  // namespace

void EnterWorkDirectory(Program& program) {
  program::ClearLeftovers(program);
  Command(program, "c:");
  Command(program, "cd\\");
  int exists = 0;
  program.trap.Run(TrapLocation::kBackupWorkDirectoryCheck,
                   [&] { program.disk.DirectoryExists(program::kWorkDirectory, exists); });
  if (exists == 0) Command(program, std::string("md\\") + program::kWorkDirectory);
  program::MarkWorkDirectory(program);
  Command(program, std::string("cd\\") + program::kWorkDirectory);
  if (exists != 0) {
    // An archive left there would be added to, and counted as part of this backup.
    Command(program, "if exist *.dat del *.dat");
    Command(program, "if exist *.lzh del *.lzh");
  }
}

void BuildArchive(Program& program, BackupState& backup, const BuildPair& pair) {
  const std::string date = program.shell.SystemDate();
  const std::string base_name =
      pair.BackupName.substr(0, 4) + date.substr(0, 2) + date.substr(3, 2);
  if (const int slot = FindBuiltArchive(backup, base_name)) {
    // One archive file cannot hold both: the second would lose files of the same path.
    SameNameNotice(program, pair, backup.BuiltEntries[slot - 1]);
    ++backup.SkippedArchives;
    return;
  }
  if (backup.BuiltCount == kBuiltSlots) return;
  const std::string line =
      "lha a /x " + WorkDirectorySkip(pair.SourceSpec) + base_name + " " + pair.SourceSpec;
  std::string reason = RefusalOf(base_name, pair.SourceSpec, line);
  if (reason.empty()) {
    program::ClearToolScreen(program);
    reason = ReasonOf(program, backup, Command(program, line), base_name);
  } else {
    ++backup.SkippedArchives;
  }
  const int slot = ++backup.BuiltCount;
  backup.BuiltArchives[slot - 1] = base_name;
  backup.BuiltSources[slot - 1] = pair.SourceSpec;
  backup.NotBuiltReasons[slot - 1] = reason;
  backup.BuiltEntries[slot - 1] = pair.Entry;
}

void RemoveWorkDirectory(Program& program) {
  for (const char* line : program::kRemoveWorkDirectory) Command(program, line);
}

}  // namespace backup

#include "backup/archive_building.h"

#include <cctype>
#include <cstring>

#include "backup/backup_steps.h"
#include "backup/diskette_plan.h"
#include "program/work_directory.h"
#include "sys/command_shell.h"
#include "sys/disk_services.h"

namespace backup {
namespace {

constexpr std::size_t kLongestCommandLine = 124;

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

}  // namespace

void EnterWorkDirectory(Program& program) {
  program::ClearLeftovers(program);
  Command(program, "c:");
  Command(program, "cd\\");
  int exists = 0;
  program.trap.Run(kWorkDirectoryCheck,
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
  const std::string line = "lha a /x " + base_name + " " + pair.SourceSpec;
  const std::string refusal = RefusalOf(base_name, pair.SourceSpec, line);
  if (refusal.empty()) {
    OutsideProgramScreen(program);
    Command(program, line);
  }
  int slot = FindBuiltArchive(backup, base_name);
  if (slot == 0) {
    if (backup.BuiltCount == kBuiltSlots) return;
    slot = ++backup.BuiltCount;
    backup.BuiltArchives[slot - 1] = base_name;
  } else if (!refusal.empty() || backup.NotBuiltReasons[slot - 1].empty()) {
    return;  // a further pair into the same archive file, which is written once
  }
  backup.BuiltSources[slot - 1] = pair.SourceSpec;
  backup.NotBuiltReasons[slot - 1] = refusal;
}

void RemoveWorkDirectory(Program& program) {
  for (const char* line : program::kRemoveWorkDirectory) Command(program, line);
}

}  // namespace backup

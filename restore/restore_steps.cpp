#include "restore/restore_steps.h"

#include <algorithm>

#include "platform/shell/exit_codes.h"
#include "sys/command_shell.h"
#include "sys/disk_services.h"
#include "sys/text_files.h"

namespace restore {

int Command(program::Program& p, const std::string& line) {
  return p.trap.Run(TrapLocation::kRestoreCommand, [&] { return p.shell.RunCommand(line); });
}

std::string ArchiveName(const program::ProgramState& s) {
  std::string name = s.ChosenBackup.substr(0, 8);
  name.erase(name.find_last_not_of(' ') + 1);
  return name;
}

bool IsWholeArchive(const program::ProgramState& s) {
  return s.ChosenBackup.size() >= 3 && s.ChosenBackup.substr(s.ChosenBackup.size() - 3) == "LZH";
}

void CountNotRestored(program::ProgramState& s, int status, int files) {
  namespace exitcode = platform::shell::exitcode;
  if (status == exitcode::kDone || s.FilesNotRestored == program::kSomeNotRestored) return;
  if (exitcode::IsCount(status)) {
    s.FilesNotRestored += status;
  } else if (files > 0) {
    s.FilesNotRestored += files;
  } else {
    s.FilesNotRestored = program::kSomeNotRestored;
  }
}

bool FileThere(program::Program& p, const std::string& name) {
  int exists = 0;
  p.trap.Run(TrapLocation::kRestoreLookForFile, [&] { p.disk.FileExists(name, exists); });
  return exists != 0;
}

std::vector<std::string> ReadListingLines(program::Program& p) {
  std::vector<std::string> lines;
  const auto file = p.trap.Run(TrapLocation::kRestoreOpenListing, [&] {
    return p.files.Open(kListingFile, sys::TextFiles::Mode::kInput);
  });
  // Blank lines at the end hold nothing to read.
  while (!p.trap.Run(TrapLocation::kRestoreReadListing,
                     [&] { return p.files.OnlyBlankLinesLeft(file); })) {
    std::string line =
        p.trap.Run(TrapLocation::kRestoreReadListing, [&] { return p.files.ReadLine(file); });
    lines.push_back(line.erase(0, std::min(line.find_first_not_of(' '), line.size())));
  }
  p.trap.Run(TrapLocation::kRestoreCloseListing, [&] { p.files.Close(file); });
  p.trap.Run(TrapLocation::kRestoreDeleteListing, [&] { p.files.Kill(kListingFile); });
  return lines;
}

}  // namespace restore

// SPDX-License-Identifier: MIT
#include "restore/restore_steps.h"

#include <algorithm>

#include "platform/shell/exit_codes.h"
#include "sys/command_shell.h"
#include "sys/disk_services.h"
#include "sys/text_files.h"

namespace restore {

int Command(program::Program& program, const std::string& line) {
  return program.trap.Run(TrapLocation::kRestoreCommand,
                          [&] { return program.shell.RunCommand(line); });
}

std::string ArchiveName(const program::ProgramState& state) {
  std::string name = state.ChosenBackup.substr(0, 8);
  name.erase(name.find_last_not_of(' ') + 1);
  return name;
}

bool IsWholeArchive(const program::ProgramState& state) {
  return state.ChosenBackup.size() >= 3 &&
         state.ChosenBackup.substr(state.ChosenBackup.size() - 3) == "LZH";
}

void CountNotRestored(program::ProgramState& state, int status, int files) {
  namespace exitcode = platform::shell::exitcode;
  if (status == exitcode::kDone || state.FilesNotRestored == program::kSomeNotRestored) return;
  if (exitcode::IsCount(status)) {
    state.FilesNotRestored += status;
  } else if (files > 0) {
    state.FilesNotRestored += files;
  } else {
    state.FilesNotRestored = program::kSomeNotRestored;
  }
}

bool FileThere(program::Program& program, const std::string& name) {
  int exists = 0;
  program.trap.Run(TrapLocation::kRestoreLookForFile,
                   [&] { program.disk.FileExists(name, exists); });
  return exists != 0;
}

std::vector<std::string> ReadListingLines(program::Program& program) {
  std::vector<std::string> lines;
  const auto file = program.trap.Run(TrapLocation::kRestoreOpenListing, [&] {
    return program.files.Open(kListingFile, sys::TextFiles::Mode::kInput);
  });
  // Blank lines at the end hold nothing to read.
  while (!program.trap.Run(TrapLocation::kRestoreReadListing,
                           [&] { return program.files.OnlyBlankLinesLeft(file); })) {
    std::string line = program.trap.Run(TrapLocation::kRestoreReadListing,
                                        [&] { return program.files.ReadLine(file); });
    lines.push_back(line.erase(0, std::min(line.find_first_not_of(' '), line.size())));
  }
  program.trap.Run(TrapLocation::kRestoreCloseListing, [&] { program.files.Close(file); });
  program.trap.Run(TrapLocation::kRestoreDeleteListing, [&] { program.files.Kill(kListingFile); });
  return lines;
}

}  // namespace restore

#include "restore/restore_steps.h"

#include <algorithm>

#include "program/palette.h"
#include "program/prompts.h"
#include "sys/command_shell.h"
#include "sys/disk_services.h"
#include "sys/text_files.h"

namespace restore {

void Command(program::Program& p, const std::string& line) {
  p.trap.Run(kCommandLocation, [&] { p.shell.RunCommand(line); });
}

std::string ArchiveName(const program::ProgramState& s) {
  std::string name = s.ChosenBackup.substr(0, 8);
  name.erase(name.find_last_not_of(' ') + 1);
  return name;
}

bool IsWholeArchive(const program::ProgramState& s) {
  return s.ChosenBackup.size() >= 3 && s.ChosenBackup.substr(s.ChosenBackup.size() - 3) == "LZH";
}

bool FileThere(program::Program& p, const std::string& name) {
  int exists = 0;
  p.trap.Run(kLookForFile, [&] { p.disk.FileExists(name, exists); });
  return exists != 0;
}

std::vector<std::string> ReadListingLines(program::Program& p) {
  std::vector<std::string> lines;
  const auto file = p.trap.Run(
      kOpenListing, [&] { return p.files.Open(kListingFile, sys::TextFiles::Mode::kInput); });
  // Blank lines at the end hold nothing to read.
  while (!p.trap.Run(kReadListing, [&] { return p.files.OnlyBlankLinesLeft(file); })) {
    std::string line = p.trap.Run(kReadListing, [&] { return p.files.ReadLine(file); });
    lines.push_back(line.erase(0, std::min(line.find_first_not_of(' '), line.size())));
  }
  p.trap.Run(kCloseListing, [&] { p.files.Close(file); });
  p.trap.Run(kDeleteListing, [&] { p.files.Kill(kListingFile); });
  return lines;
}

void ClearToolScreen(program::Program& p) {
  p.console.SetColor(program::colors::kOutsideProgram);
  p.console.ClearScreen();
}

void HoldToolScreen(program::Program& p) {
  p.console.SetColor(program::colors::kOutsideProgram);
  if (p.console.CursorColumn() != 1) p.console.PrintLine("");
  p.console.PrintText("Press any key to continue");
  program::WaitKey(p);
}

}  // namespace restore

// SPDX-License-Identifier: MIT
#include "restore/chosen_files.h"

#include "program/palette.h"
#include "program/scrolling_list.h"
#include "program/splash.h"
#include "program/tool_screen.h"
#include "restore/restore_steps.h"
#include "sys/disk_services.h"
#include "ui/text_helpers.h"

namespace restore {
namespace {

constexpr int kListRight = 73;
constexpr std::size_t kNameStart = 2;  // a file line: "+", a blank, the 12-column name
constexpr std::size_t kNameWidth = 12;

const std::string kToWorkDirectory = std::string("cd\\") + kWorkDirectory;

void EnterWorkDirectory(program::Program& program) {
  Command(program, "c:");
  int exists = 0;
  program.trap.Run(TrapLocation::kRestoreLookForFile,
                   [&] { program.disk.DirectoryExists(kWorkDirectory, exists); });
  if (!exists) Command(program, std::string("md\\") + kWorkDirectory);
  program::MarkWorkDirectory(program);
  Command(program, kToWorkDirectory);
}

void BringArchiveIn(program::Program& program) {
  const std::string& floppy = program.state.FloppyDrive;
  if (IsWholeArchive(program.state)) {
    Command(program, "copy " + floppy + ArchiveName(program.state) + ".LZH > nul");
    return;
  }
  program::ClearToolScreen(program);
  const int status =
      Command(program, floppy + "splice " + floppy + " " + ArchiveName(program.state));
  // What the joining tool reports stays readable when it could not join the pieces.
  if (status != 0 || !FileThere(program, ArchiveName(program.state) + ".LZH"))
    program::HoldToolScreen(program);
}

void ReadFileList(program::Program& program) {
  Command(program, "lha l " + ArchiveName(program.state) + " > " + kListingFile);
  std::vector<program::MarkedEntry>& list = program.state.MarkedList;
  list.clear();
  for (const std::string& line : ReadListingLines(program)) {
    if (!line.empty() && line[0] == '+') {
      list.push_back({UpperCase(line.substr(std::min(kNameStart, line.size()), kNameWidth)), " "});
    }
  }
  program.state.ListCount = static_cast<int>(list.size());
}

void ShowFileList(program::Program& program) {
  auto& console = program.console;
  console.SetPages(1, 1);
  program.state.WindowSpec.page = 1;
  program.state.WindowSpec.mode = 3;
  program::DrawSplash(program);
  ui::PrintCentered(console, "Use up/down arrows to move light bar", 11);
  ui::PrintCentered(console, "Press space bar to select/unselect a file", 12);
  ui::PrintCentered(console, "Press Esc when done selecting files", 13);
  program::DrawListWindow(program, kListRight, "File list");
  if (program.state.MarkedList.empty()) {
    console.SetColor(program::colors::kListEntry);
    console.Locate(8, 62);
    console.PrintText("No files");
  }
  program::RunMarkedList(program);
}

// One archiver run per marked file; each one that failed is a file not restored.
void ExtractMarked(program::Program& program) {
  program::ClearToolScreen(program);
  Command(program, program.state.DestinationDrive);
  Command(program, "cd\\");
  const std::string archive =
      std::string("c:\\") + kWorkDirectory + "\\" + ArchiveName(program.state);
  for (const program::MarkedEntry& entry : program.state.MarkedList) {
    if (entry.mark == ">")
      CountNotRestored(program.state, Command(program, "lha e /x " + archive + " " + entry.name),
                       1);
  }
  Command(program, "c:");
}

void RemoveWorkDirectory(program::Program& program) {
  Command(program, kToWorkDirectory);
  Command(program, "if exist *.lzh del *.lzh");
  Command(program, "cd\\");
  Command(program, std::string("rd\\") + kWorkDirectory);
}

}  // namespace

void RestoreChosenFiles(program::Program& program) {
  program.state.FilesNotRestored = 0;
  EnterWorkDirectory(program);
  BringArchiveIn(program);
  ReadFileList(program);
  ShowFileList(program);
  if (program.state.SelectionCount > 0) ExtractMarked(program);
  RemoveWorkDirectory(program);
  if (program.state.FilesNotRestored != 0) program::HoldToolScreen(program);
  program.console.SetPages(0, 0);
  program.console.SetColor(program::colors::kWorkArea);
}

}  // namespace restore

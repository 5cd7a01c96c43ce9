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

void EnterWorkDirectory(program::Program& p) {
  Command(p, "c:");
  int exists = 0;
  p.trap.Run(TrapLocation::kRestoreLookForFile,
             [&] { p.disk.DirectoryExists(kWorkDirectory, exists); });
  if (!exists) Command(p, std::string("md\\") + kWorkDirectory);
  program::MarkWorkDirectory(p);
  Command(p, kToWorkDirectory);
}

void BringArchiveIn(program::Program& p) {
  const std::string& floppy = p.state.FloppyDrive;
  if (IsWholeArchive(p.state)) {
    Command(p, "copy " + floppy + ArchiveName(p.state) + ".LZH > nul");
    return;
  }
  program::ClearToolScreen(p);
  const int status = Command(p, floppy + "splice " + floppy + " " + ArchiveName(p.state));
  // What the joining tool reports stays readable when it could not join the pieces.
  if (status != 0 || !FileThere(p, ArchiveName(p.state) + ".LZH")) program::HoldToolScreen(p);
}

void ReadFileList(program::Program& p) {
  Command(p, "lha l " + ArchiveName(p.state) + " > " + kListingFile);
  std::vector<program::MarkedEntry>& list = p.state.MarkedList;
  list.clear();
  for (const std::string& line : ReadListingLines(p)) {
    if (!line.empty() && line[0] == '+') {
      list.push_back({UpperCase(line.substr(std::min(kNameStart, line.size()), kNameWidth)), " "});
    }
  }
  p.state.ListCount = static_cast<int>(list.size());
}

void ShowFileList(program::Program& p) {
  auto& console = p.console;
  console.SetPages(1, 1);
  p.state.WindowSpec.page = 1;
  p.state.WindowSpec.mode = 3;
  program::DrawSplash(p);
  ui::PrintCentered(console, "Use up/down arrows to move light bar", 11);
  ui::PrintCentered(console, "Press space bar to select/unselect a file", 12);
  ui::PrintCentered(console, "Press Esc when done selecting files", 13);
  program::DrawListWindow(p, kListRight, "File list");
  if (p.state.MarkedList.empty()) {
    console.SetColor(program::colors::kListEntry);
    console.Locate(8, 62);
    console.PrintText("No files");
  }
  program::RunMarkedList(p);
}

// One archiver run per marked file; each one that failed is a file not restored.
void ExtractMarked(program::Program& p) {
  program::ClearToolScreen(p);
  Command(p, p.state.DestinationDrive);
  Command(p, "cd\\");
  const std::string archive = std::string("c:\\") + kWorkDirectory + "\\" + ArchiveName(p.state);
  for (const program::MarkedEntry& entry : p.state.MarkedList) {
    if (entry.mark == ">")
      CountNotRestored(p.state, Command(p, "lha e /x " + archive + " " + entry.name), 1);
  }
  Command(p, "c:");
}

void RemoveWorkDirectory(program::Program& p) {
  Command(p, kToWorkDirectory);
  Command(p, "if exist *.lzh del *.lzh");
  Command(p, "cd\\");
  Command(p, std::string("rd\\") + kWorkDirectory);
}

}  // namespace

void RestoreChosenFiles(program::Program& p) {
  p.state.FilesNotRestored = 0;
  EnterWorkDirectory(p);
  BringArchiveIn(p);
  ReadFileList(p);
  ShowFileList(p);
  if (p.state.SelectionCount > 0) ExtractMarked(p);
  RemoveWorkDirectory(p);
  if (p.state.FilesNotRestored != 0) program::HoldToolScreen(p);
  p.console.SetPages(0, 0);
  p.console.SetColor(program::colors::kWorkArea);
}

}  // namespace restore

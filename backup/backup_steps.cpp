// SPDX-License-Identifier: MIT
#include "backup/backup_steps.h"

#include "platform/core/text.h"
#include "program/palette.h"
#include "program/prompts.h"
#include "program/splash.h"
#include "sys/command_shell.h"
#include "sys/disk_services.h"
#include "sys/text_files.h"
#include "ui/text_helpers.h"

namespace backup {

DisketteFigures MeasureDrive(Program& program, const std::string& drive) {
  int free_clusters = 0, total_clusters = 0, bytes_per_sector = 0, sectors_per_cluster = 0;
  program.trap.Run(TrapLocation::kBackupFreeSpace, [&] {
    program.disk.DiskFreeSpace(drive, free_clusters, total_clusters, bytes_per_sector,
                               sectors_per_cluster);
  });
  DisketteFigures figures;
  figures.bytes_per_cluster = static_cast<double>(bytes_per_sector) * sectors_per_cluster;
  figures.free_bytes = free_clusters * figures.bytes_per_cluster;
  figures.capacity = total_clusters * figures.bytes_per_cluster;
  figures.exists = sectors_per_cluster >= 0;
  return figures;
}

int Command(Program& program, const std::string& line) {
  return program.trap.Run(TrapLocation::kBackupCommand,
                          [&] { return program.shell.RunCommand(line); });
}

void BlinkingNotice(Program& program, std::string_view text, int row) {
  program.console.SetColor(program::colors::kBlinkingBlack);
  ui::PrintCentered(program.console, text, row);
  program.console.SetColor(program::colors::kBlack);
}

void ReadListing(Program& program, const std::function<void(const std::string& field)>& take) {
  auto& files = program.files;
  const auto run = [&](auto&& step) {
    return program.trap.Run(TrapLocation::kBackupListing, step);
  };
  const auto listing = run([&] { return files.Open("dir.lst", sys::TextFiles::Mode::kInput); });
  while (!run([&] { return files.AtEnd(listing); })) {
    take(run([&] { return files.ReadField(listing); }));
  }
  run([&] { files.Close(listing); });
  run([&] { files.Kill("dir.lst"); });
}

void Answer(Program& program, int row, int column) {
  program::AwaitAnswer(program, program::colors::kBlinkingBlack, row, column);
  program.console.SetColor(program::colors::kBlack);
}

void RedrawBaseScreen(Program& program) {
  program.state.WindowSpec.page = 0;
  program.state.WindowSpec.mode = 3;
  program::DrawSplash(program);
}

std::string Columns(const std::string& text, int first, int last) {
  if (first > static_cast<int>(text.size())) return {};
  return text.substr(first - 1, last - first + 1);
}

std::string Trimmed(std::string_view text) { return std::string(platform::Trim(text, " ")); }

}  // namespace backup

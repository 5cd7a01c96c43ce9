// SPDX-License-Identifier: MIT
#include "backup/day_label.h"

#include <array>
#include <string_view>
#include <utility>

#include "backup/backup_steps.h"
#include "sys/text_files.h"

namespace backup {
namespace {

using Mode = sys::TextFiles::Mode;

constexpr std::array<std::pair<std::string_view, std::string_view>, 7> kDays{{
    {"Mon", "Monday Backup"},
    {"Tue", "Tuesday Backup"},
    {"Wed", "Wednesday Backup"},
    {"Thu", "Thursday Backup"},
    {"Fri", "Friday Backup"},
    {"Sat", "Saturday Backup"},
    {"Sun", "Sunday Backup"},
}};

template <typename Step>
decltype(auto) FileStep(Program& program, Step&& step) {
  return program.trap.Run(TrapLocation::kBackupDayFile, std::forward<Step>(step));
}

}  // namespace

void ReadDayLabel(Program& program, BackupState& backup) {
  auto& files = program.files;
  Command(program, "if exist in.dat del in.dat");
  FileStep(program, [&] {
    // One line holding a carriage return: the date command keeps the date and ends.
    const auto input = files.Open("in.dat", Mode::kOutput);
    files.WriteLine(input, "\r");
    files.Close(input);
  });
  Command(program, "date < in.dat > out.dat");
  const auto output = FileStep(program, [&] { return files.Open("out.dat", Mode::kInput); });
  // A report that did not come leaves an empty file, and with it an empty day.
  const std::string field = FileStep(
      program, [&] { return files.AtEnd(output) ? std::string() : files.ReadField(output); });
  std::string day = Columns(field, 17, 19);
  day.erase(0, day.find_first_not_of(' '));
  backup.DayLabel = day;
  for (const auto& [abbreviation, text] : kDays) {
    if (day == abbreviation) backup.DayLabel = text;
  }
  FileStep(program, [&] { files.Close(output); });
  FileStep(program, [&] { files.Kill("out.dat"); });
  FileStep(program, [&] { files.Kill("in.dat"); });
}

}  // namespace backup

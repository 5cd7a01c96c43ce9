// SPDX-License-Identifier: MIT
// Small steps every stage of the backup takes: a command line through the error trap, a
// notice in blinking black, a column range of a listing line.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "backup/backup_state.h"
#include "program/trap_locations.h"

namespace backup {

using program::TrapLocation;

// What DiskFreeSpace tells of a drive, in bytes; `exists` is false for a drive the machine
// lacks.
struct DisketteFigures {
  double bytes_per_cluster = 0;
  double free_bytes = 0;
  double capacity = 0;
  bool exists = false;
};
DisketteFigures MeasureDrive(Program& program, const std::string& drive);

// RunCommand through the error trap; the command's exit status.
int Command(Program& program, const std::string& line);
// `text` centred on `row` in blinking black on the work area; the foreground is 0 afterwards.
void BlinkingNotice(Program& program, std::string_view text, int row);
// Reads the work file "dir.lst" field by field, hands each field to `take`, then closes and
// deletes it.
void ReadListing(Program& program, const std::function<void(const std::string& field)>& take);
// The blinking answer mark at (row, column) and a key into LastKey; black on the current
// background afterwards.
void Answer(Program& program, int row, int column);
// The base screen drawn anew on page 0 over what an outside program left.
void RedrawBaseScreen(Program& program);
// Characters `first` to `last` (1-based) of `text`, as far as it has them.
std::string Columns(const std::string& text, int first, int last);
// `text` without blanks before and after.
std::string Trimmed(std::string_view text);

}  // namespace backup

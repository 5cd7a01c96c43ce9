// SPDX-License-Identifier: MIT
#include "program/archive_table.h"

#include "platform/core/text.h"

namespace program {
namespace {

// Only empty names use up a number: if the second and fifth are empty, they become UNK1 and UNK2.
// "AB" becomes "AB--"; longer names are kept whole.
std::string BackupNameOf(std::string name, int& unnamed) {
  if (name.empty()) return "UNK" + std::to_string(unnamed++);
  if (name.size() < 4) name.resize(4, '-');
  return name;
}

}  // namespace

void ReadControlFields(const std::function<std::string()>& field,
                       const std::function<bool()>& only_blank_left, const ControlFields& into) {
  into.count = 0;
  int unnamed = 1;
  into.floppy_drive = std::string(platform::Trim(field(), " "));
  into.backup_mode = platform::UpperCase(platform::Trim(field(), " "));
  while (into.count < kArchiveSlots && !only_blank_left()) {
    // Counted before its fields are read, so if `field` throws, the caller's count already
    // includes this entry.
    ++into.count;
    ArchiveEntry& entry = into.table[into.count - 1];
    entry.SourceSpec = field();
    entry.BackupName = BackupNameOf(field(), unnamed);
  }
}

}  // namespace program

// SPDX-License-Identifier: MIT
// One archive of the configuration: what to back up and the short name of its archive file.
#pragma once

#include <array>
#include <functional>
#include <string>

namespace program {

struct ArchiveEntry {
  std::string SourceSpec;
  std::string BackupName;
};

constexpr int kArchiveSlots = 20;

// What a control file holds: the floppy drive and the backup mode, then the archives.
struct ControlFields {
  std::string& floppy_drive;
  std::string& backup_mode;
  std::array<ArchiveEntry, kArchiveSlots>& table;
  int& count;
};
// Reads a control file's fields into `into`, one by one as the file gives them: `field` reads the
// next field, `only_blank_left` tells whether nothing but blank lines is left (which ends the list
// as the end of the file does). An empty backup name becomes UNK1, UNK2, ...; a short one is
// padded with "-" to four characters.
void ReadControlFields(const std::function<std::string()>& field,
                       const std::function<bool()>& only_blank_left, const ControlFields& into);

}  // namespace program

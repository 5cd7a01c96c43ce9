// SPDX-License-Identifier: MIT
// What a listing of the floppy drive's root tells: the diskette's serial number and the files
// on it.
#pragma once

#include <string>
#include <vector>

#include "backup/backup_state.h"

namespace backup {

struct ListedFile {
  std::string name;       // the name's columns, blanks removed
  std::string extension;  // likewise
};

struct DisketteListing {
  std::string serial;  // "XXXX-XXXX" as the listing gives it; "" when it gives none
  // The name columns of every other line; the heading and total lines give names no file
  // of the backup has.
  std::vector<ListedFile> files;
};

// Lists the floppy drive's root through the interpreter and reads the listing back.
DisketteListing ListDiskette(Program& program);

}  // namespace backup

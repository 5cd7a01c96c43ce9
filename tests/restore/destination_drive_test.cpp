// SPDX-License-Identifier: MIT
#include "restore/destination_drive.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Case {
  const char* what;
  std::vector<program::ArchiveEntry> table;
  std::string chosen;
  int position;
  std::string drive;
  std::vector<program::ArchiveEntry> copy = {};  // the diskette's copy of the control file
};

TEST(DestinationDrive, ByBackupNameThenByTheDiskettesCopyThenByPositionThenC) {
  const std::vector<program::ArchiveEntry> two{{"C:\\DATA\\*.*", "DATA"},
                                               {"  d:\\MAIL\\*.*", "mail"}};
  const std::vector<Case> cases{
      {"the name finds the second entry from position 1", two, "MAIL1221 LZH", 1, "d:"},
      {"the name finds the first entry from position 2", two, "DATA1221 L01", 2, "C:"},
      {"a name not in the table: the position", two, "DIRB1221 LZH", 2, "d:"},
      {"neither name nor position", two, "DIRB1221 LZH", 3, "c:"},
      {"an empty table", {}, "DATA1221 LZH", 1, "c:"},
      {"the first four characters of a longer name", {{"E:\\X", "UNK10"}}, "UNK11221 LZH", 5, "E:"},
      {"a name shorter than four, padded", {{"E:\\X", "AB--"}}, "AB--1221 LZH", 1, "E:"},
      {"a source spec without a drive", {{"\\DATA\\*.*", "DATA"}}, "DATA1221 LZH", 1, "c:"},
      {"a new machine: the diskette's copy", {}, "MAIL1221 LZH", 1, "d:", two},
      {"the table before the copy", two, "MAIL1221 LZH", 1, "d:", {{"E:\\M", "MAIL"}}},
      {"a name the copy lacks: the position", two, "DIRB1221 LZH", 1, "C:", two},
      {"a name neither knows, an empty table", {}, "DIRB1221 LZH", 1, "c:", two},
  };
  for (const Case& c : cases) {
    program::ProgramState state;
    for (std::size_t k = 0; k < c.table.size(); ++k) state.ArchiveTable[k] = c.table[k];
    state.ArchiveCount = static_cast<int>(c.table.size());
    state.ChosenBackup = c.chosen;
    state.ChosenPosition = c.position;
    restore::DisketteCopy copy;
    for (std::size_t k = 0; k < c.copy.size(); ++k) copy.table[k] = c.copy[k];
    copy.count = static_cast<int>(c.copy.size());
    EXPECT_EQ(restore::ChooseDestinationDrive(state, copy), c.drive) << c.what;
  }
}

}  // namespace

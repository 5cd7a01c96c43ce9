// SPDX-License-Identifier: MIT
// Where the backup goes and over how many diskettes: the floppy drive of the control file
// (B: as well as A:), three diskettes and more, and the count at the edge of a whole number.
#include <algorithm>

#include "backup/diskette_plan.h"
#include "tests/backup/backup_fixture.h"

namespace backuptest {
namespace {

using std::string;
using std::vector;

using PlanReplay = BackupReplay;

TEST_F(PlanReplay, ABackupToDriveBGoesOntoBsDiskette) {
  environment["QUELM_DRIVE_B"] = "box:" + (home / "B").string();
  WriteOnC("docs/letter.txt", "Dear reader\r\n");
  WriteControlFile("b:,ASK\r\nc:\\docs\\*.txt,DOCS\r\n");
  ASSERT_EQ(Run(kBackupAll + "{snap first} {insert B MONDAY} n Enter {snap end} Enter Esc"), 0)
      << errors.str();
  EXPECT_EQ(Cells("first.txt", 11, 19, 42), U"Insert Monday Backup diskette in drive b: ");
  EXPECT_EQ(Cells("end.txt", 11, 32, 16), U"Backup complete ");
  EXPECT_EQ(Files("MONDAY", 'B'), (vector<string>{"DOCS1221.LZH", "QUELMARC.DAT"}));
  EXPECT_TRUE(Files("MONDAY").empty()) << "drive A:'s diskette was written";
}

// 800 KB that does not compress on 360 KB diskettes: three diskettes, asked for in turn, and the
// archive in three pieces.
TEST_F(PlanReplay, ABackupOverThreeDiskettesAsksForEachAndSlicesOntoAll) {
  WriteOnC("big/one.bin", Noise(800000, 4));
  WriteControlFile("a:,ASK\r\nc:\\big\\*.*,BIG\r\n");
  const string keys = kBackupAll + "{new A SECOND 360K} {new A THIRD 360K} {insert A MONDAY} " +
                      "y Enter y Enter n {snap count} {insert A SECOND} n Enter {snap third} " +
                      "{insert A THIRD} n Enter {insert A MONDAY} Space {insert A SECOND} " +
                      "Space {insert A THIRD} Space {snap end} Enter Esc";
  ASSERT_EQ(Run(keys), 0) << errors.str() << Slurp(out() / "final.txt");
  EXPECT_EQ(Cells("count.txt", 11, 24, 31), U"This backup will take 3 disk(s)");
  EXPECT_EQ(Cells("third.txt", 13, 31, 18), U"Insert diskette  3");
  EXPECT_EQ(Cells("end.txt", 11, 32, 16), U"Backup complete ");
  EXPECT_EQ(Files("MONDAY"), (vector<string>{"BIG-1221.L01", "QUELMARC.DAT"}));
  EXPECT_EQ(Files("SECOND"), vector<string>{"BIG-1221.L02"});
  EXPECT_EQ(Files("THIRD"), vector<string>{"BIG-1221.L03"});
}

TEST(DisketteCount, EachWholeNumberOfDiskettesHoldsUpToItsFullSize) {
  const struct {
    double total, capacity;
    int count;
  } cases[] = {{1, 100, 1},   {100, 100, 1}, {101, 100, 2},   {200, 100, 2},
               {201, 100, 3}, {350, 100, 4}, {1000, 100, 10}, {5, 0, 1}};
  for (const auto& c : cases)
    EXPECT_EQ(backup::DisketteCountFor(c.total, c.capacity), c.count)
        << c.total << " bytes on diskettes of " << c.capacity;
}

}  // namespace
}  // namespace backuptest

// SPDX-License-Identifier: MIT
// Backups that meet what is not there or not ready: archives the archiver made none of, a
// diskette not changed after a failed copy, two entries of one backup name, a work directory
// left by an interrupted backup, a drive that is not ready.
#include "tests/backup/backup_fixture.h"
#include "tests/platform/block/small_file_system.h"

namespace backuptest {
namespace {

using std::string;
using std::vector;

class Mends : public BackupReplay {
 protected:
  Mends() {
    WriteOnC("data/a.txt", "data\r\n");
    WriteOnC("more/b.txt", "more\r\n");
  }
  // A 720 KB diskette SMALL whose root holds `folders` folders: with the volume label, 112
  // entries fill it. A SMALL of an earlier case goes first.
  void SmallDiskette(int folders) {
    ThrowAway("SMALL");
    ASSERT_EQ(Run("{new A SMALL 720K} Esc"), 0);
    for (int k = 1; k <= folders; ++k) {
      Diskette("SMALL").MakeFolder("D" + std::to_string(k));
    }
  }
};

TEST_F(Mends, AnArchiveMadeOfNothingIsSkippedWithWordsAndTheRestWritten) {
  // A source that holds nothing leaves the backup complete; one refused had files to back up.
  struct Case {
    string entry, reason, end;
  };
  const vector<Case> cases{
      {"c:\\gone\\*.*,GONE", "Directory not found", "Backup complete "},
      {"c:\\data\\*.zip,GONE", "No file matches", "Backup complete "},
      {"q:\\data\\*.*,GONE", "Drive not found", "Backup complete "},
      {"c:\\data\\*.* > c:\\x.txt,GONE", "Source holds < > or |", "Backup incomplete"},
  };
  for (const Case& c : cases) {
    WriteControlFile("a:,ASK\r\n" + c.entry + "\r\nc:\\data\\*.*,DATA\r\n");
    ASSERT_EQ(Run(kBackupAll + kMondayKept + "{snap skipped} Enter {snap end} Enter Esc"), 0)
        << c.entry << errors.str();
    EXPECT_EQ(Cells("skipped.txt", 11, 21, 38), U"GONE1221.LZH skipped, nothing to write")
        << c.entry;
    EXPECT_TRUE(Shows("skipped", c.reason)) << c.entry;
    EXPECT_TRUE(Shows("skipped", "Press any key to continue"));
    EXPECT_TRUE(Shows("end", c.end)) << c.entry;
    EXPECT_EQ(Files("MONDAY"), (vector<string>{"DATA1221.LZH", "QUELMARC.DAT"})) << c.entry;
    EXPECT_FALSE(fs::exists(home / "C" / "x.txt"));
  }
}

TEST_F(Mends, FoldersWithBlanksAndLongNamesAreBackedUp) {
  WriteOnC("My Documents/a letter to a friend.txt", "Dear friend\r\n");
  WriteOnC("AVeryLongFolderNameIndeed/x.txt", "x\r\n");
  WriteControlFile(
      "a:,ASK\r\nc:\\My Documents\\*.*,MINE\r\nc:\\AVeryLongFolderNameIndeed\\*.txt,LONG\r\n");
  ASSERT_EQ(Run(kBackupAll + kMondayKept + "{snap end} Enter Esc"), 0) << errors.str();
  EXPECT_EQ(Cells("end.txt", 11, 32, 16), U"Backup complete ");
  const auto mine = ReadBack("lhasa x", "MONDAY", "MINE1221.LZH");
  ASSERT_EQ(mine.size(), 1u);
  EXPECT_EQ(mine.begin()->second.bytes, "Dear friend\r\n");
  EXPECT_EQ(ReadBack("7z x -y", "MONDAY", "LONG1221.LZH").size(), 1u);
}

TEST_F(Mends, ABackupNameThatCannotNameAFileRunsNoArchiver) {
  WriteControlFile("a:,ASK\r\nc:\\data\\*.*,A B\r\nc:\\more\\*.*,MORE\r\n");
  ASSERT_EQ(Run(kBackupAll + kMondayKept + "{snap skipped} Enter {snap end} Enter Esc"), 0)
      << errors.str();
  EXPECT_TRUE(Shows("skipped", "A B-1221.LZH skipped, nothing to write"));
  EXPECT_TRUE(Shows("skipped", "Backup name cannot name a file"));
  for (const string& command : Commands()) EXPECT_EQ(command.find("A B"), string::npos);
  EXPECT_EQ(Files("MONDAY"), (vector<string>{"MORE1221.LZH", "QUELMARC.DAT"}));
}

TEST_F(Mends, NoArchiveAtAllEndsAborted) {
  WriteControlFile("a:,ASK\r\nc:\\gone\\*.*,GONE\r\nc:\\data\\*.zip,NONE\r\n");
  ASSERT_EQ(Run(kBackupAll + kMondayKept + "{snap end} Enter Esc"), 0) << errors.str();
  EXPECT_EQ(Cells("end.txt", 11, 32, 16), U"Aborted backup..");
  EXPECT_EQ(Files("MONDAY"), vector<string>{});
}

// Two entries whose backup names begin alike (case aside) would make one archive file, in
// which a file of the same path in both sources is kept once: the second is skipped, said so.
TEST_F(Mends, ASecondEntryOfTheSameBackupNameIsSkippedWithWords) {
  WriteOnC("more/a.txt", "more's a\r\n");
  WriteControlFile("a:,ASK\r\nc:\\data\\*.*,DATA\r\nc:\\more\\*.*,datax\r\n");
  ASSERT_EQ(Run(kBackupAll + "{snap same} Enter " + kMondayKept + "{snap end} Enter Esc"), 0)
      << errors.str();
  EXPECT_EQ(Cells("same.txt", 11, 18, 44), U"DATA has the backup name of entry 1, skipped");
  EXPECT_TRUE(Shows("same", "c:\\more\\*.*"));
  EXPECT_EQ(Archivers(), vector<string>{"lha a /x DATA1221 c:\\data\\*.*"});
  EXPECT_TRUE(Shows("end", "Backup incomplete"));
  EXPECT_TRUE(Shows("end", "1 archive skipped"));
  const auto got = ReadBack("7z x -y", "MONDAY", "DATA1221.LZH");
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got.at("data/a.txt").bytes, "data\r\n");
}

// A diskette whose root has room for two more entries: the control file and the first archive
// go on it, the second archive's copy fails.
TEST_F(Mends, ADisketteHoldingThisBackupIsNeverEmptied) {
  WriteControlFile("a:,ASK\r\nc:\\data\\*.*,DATA\r\nc:\\more\\*.*,MORE\r\n");
  SmallDiskette(109);
  ASSERT_EQ(Run(kBackupAll +
                "{insert A SMALL} n Enter {snap full} Space {snap refused} Space "
                "{snap again} {eject A} Space {snap notready} {insert A MONDAY} Space {snap end} "
                "Enter Esc"),
            0)
      << errors.str();
  EXPECT_EQ(Cells("full.txt", 11, 24, 31), U"Diskette full, insert next disk");
  EXPECT_EQ(Cells("full.txt", 13, 17, 45), U"Press Esc to abort, any other key to continue");
  EXPECT_TRUE(Shows("refused", "This diskette is already part of the backup"));
  EXPECT_TRUE(Shows("refused", "Diskette full, insert next disk"));
  EXPECT_TRUE(Shows("again", "This diskette is already part of the backup"));
  EXPECT_TRUE(Shows("notready", "Floppy disk not ready"));
  EXPECT_EQ(Cells("end.txt", 11, 32, 16), U"Backup complete ");
  vector<string> small = Files("SMALL");
  small.erase(std::remove_if(small.begin(), small.end(),
                             [](const string& n) { return n[0] == 'D' && n[1] != 'A'; }),
              small.end());
  EXPECT_EQ(small, (vector<string>{"DATA1221.LZH", "QUELMARC.DAT"}));
  EXPECT_EQ(Files("MONDAY"), vector<string>{"MORE1221.LZH"});
  const vector<string> commands = Commands();
  EXPECT_NE(std::find(commands.begin(), commands.end(), "del a:MORE1221.LZH"), commands.end());
}

// The same failed copy; what the next diskette offered holds decides whether it is emptied.
TEST_F(Mends, OnlyFilesUnderThisBackupsNamesMakeADisketteRefused) {
  struct Case {
    vector<string> offered;  // the files on TUESDAY
    bool refused;
  };
  const vector<Case> cases{
      {{"QUELMARC.DAT", "DATA1216.LZH", "MORE1216.L02"}, false},  // an older backup's diskette
      {{"DATA1221.L02"}, true},                                   // a piece of this backup's
      {{"MORE1221.L01", "OLD.TXT"}, true},
  };
  for (const Case& c : cases) {
    WriteControlFile("a:,ASK\r\nc:\\data\\*.*,DATA\r\nc:\\more\\*.*,MORE\r\n");
    SmallDiskette(109);
    Diskette("TUESDAY").Clear();
    for (const string& name : c.offered) WriteOnDiskette("TUESDAY", name, "an older backup");
    Diskette("MONDAY").Clear();
    const string next = c.refused ? "{insert A MONDAY} Space " : "";
    ASSERT_EQ(Run(kBackupAll +
                  "{insert A SMALL} n Enter Space {insert A TUESDAY} Space "
                  "{snap offered} " +
                  next + "{snap end} Enter Esc"),
              0)
        << c.offered[0] << errors.str();
    EXPECT_EQ(Shows("offered", "This diskette is already part of the backup"), c.refused)
        << c.offered[0];
    EXPECT_EQ(Cells("end.txt", 11, 32, 16), U"Backup complete ") << c.offered[0];
    if (c.refused) {
      EXPECT_EQ(Files("TUESDAY"), c.offered) << c.offered[0];
      EXPECT_EQ(Files("MONDAY"), vector<string>{"MORE1221.LZH"}) << c.offered[0];
    } else {
      EXPECT_EQ(Files("TUESDAY"), vector<string>{"MORE1221.LZH"}) << c.offered[0];
    }
  }
}

// Room for the control file alone: the first archive's copy fails, and diskette 1 holds no
// archive of this backup, only the control file that every day's diskette holds.
TEST_F(Mends, DisketteOneIsKnownAgainByItsSerialNumber) {
  WriteControlFile("a:,ASK\r\nc:\\data\\*.*,DATA\r\n");
  SmallDiskette(110);
  WriteOnDiskette("TUESDAY", "QUELMARC.DAT", "an older control file");
  ASSERT_EQ(Run(kBackupAll + "{insert A SMALL} n Enter {snap full} Space {snap refused} "
                             "{insert A TUESDAY} Space {snap end} Enter Esc"),
            0)
      << errors.str();
  EXPECT_TRUE(Shows("full", "Diskette full, insert next disk"));
  EXPECT_TRUE(Shows("refused", "This diskette is already part of the backup"));
  EXPECT_EQ(Cells("end.txt", 11, 32, 16), U"Backup complete ");
  vector<string> small = Files("SMALL");
  EXPECT_NE(std::find(small.begin(), small.end(), "QUELMARC.DAT"), small.end());
  EXPECT_EQ(Files("TUESDAY"), vector<string>{"DATA1221.LZH"});
}

// Under 2000 bytes left after the control file: no slicing; the next diskette is asked for and
// taken as it is.
TEST_F(Mends, ADisketteAlmostFullAsksForTheNextOneAndKeepsItsFiles) {
  WriteControlFile("a:,ASK\r\nc:\\data\\*.*,DATA\r\n");
  WriteOnC("data/noise.bin", Noise(5000, 4));
  SmallDiskette(0);
  Diskette("SMALL").MakeFolder("FILL");
  Diskette("SMALL").Write("FILL\\FILL.BIN", string(710 * 1024, 'f'));
  WriteOnDiskette("MONDAY", "OLD.TXT", "kept");
  ASSERT_EQ(Run(kBackupAll + "{insert A SMALL} n Enter {snap full} {insert A MONDAY} Space "
                             "{snap end} Enter Esc"),
            0)
      << errors.str();
  EXPECT_EQ(Cells("full.txt", 11, 24, 31), U"Diskette full, insert next disk");
  EXPECT_EQ(Count("beep"), 1);
  const vector<string> commands = Commands();
  EXPECT_EQ(std::count_if(commands.begin(), commands.end(),
                          [](const string& c) { return c.rfind("slice", 0) == 0; }),
            0);
  EXPECT_EQ(std::find(commands.begin(), commands.end(), "del a:DATA1221.LZH"), commands.end())
      << "no copy was tried on the full diskette";
  EXPECT_EQ(Cells("end.txt", 11, 32, 16), U"Backup complete ");
  EXPECT_EQ(Files("SMALL"), (vector<string>{"FILL", "QUELMARC.DAT"}));
  EXPECT_EQ(Files("MONDAY"), (vector<string>{"DATA1221.LZH", "OLD.TXT"}));
}

TEST_F(Mends, AControlFileThatFoundNoRoomEndsTheBackupAborted) {
  WriteControlFile("a:,ASK\r\nc:\\data\\*.*,DATA\r\n");
  SmallDiskette(111);
  ASSERT_EQ(Run(kBackupAll + "{insert A SMALL} n Enter {snap full} {insert A MONDAY} Space "
                             "{snap end} Enter Esc"),
            0)
      << errors.str();
  EXPECT_TRUE(Shows("full", "Diskette full, insert next disk"));
  EXPECT_EQ(Files("MONDAY"), vector<string>{"DATA1221.LZH"});
  EXPECT_EQ(Cells("end.txt", 11, 32, 16), U"Aborted backup..");
}

// A work directory that a killed run left is removed whole, whatever it holds, and made anew:
// nothing of it goes into this backup.
TEST_F(Mends, AWorkDirectoryLeftBehindIsRemovedWhole) {
  WriteControlFile("a:,ASK\r\nc:\\data\\*.*,DATA\r\n");
  WriteOnC("TMP$$$/OLD-1220.LZH", "an archive of yesterday");
  WriteOnC("TMP$$$/dir.lst", "DATA1221 LZH  99999999\r\n");
  WriteOnC("TMP$$$/LH12AB34.TMP/PART", "half of a member");
  ASSERT_EQ(Run(kBackupAll + kMondayKept + "{snap end} Enter Esc"), 0) << errors.str();
  const vector<string> commands = Commands();
  const auto at = std::find(commands.begin(), commands.end(), "md\\tmp$$$");
  ASSERT_NE(at, commands.end()) << "made anew";
  EXPECT_EQ(*(at + 1), "cd\\tmp$$$");
  EXPECT_EQ(Cells("end.txt", 11, 32, 16), U"Backup complete ");
  EXPECT_EQ(Files("MONDAY"), (vector<string>{"DATA1221.LZH", "QUELMARC.DAT"}));
  EXPECT_FALSE(fs::exists(home / "C" / "TMP$$$"));
}

TEST_F(Mends, ADriveNotReadyIsAskedForUntilADisketteIsIn) {
  WriteControlFile("a:,ASK\r\nc:\\data\\*.*,DATA\r\n");
  ASSERT_EQ(Run(kBackupAll + "{insert A MONDAY} n {eject A} Enter {snap notready} Space "
                             "{snap still} {insert A MONDAY} Space {snap end} Enter Esc"),
            0)
      << errors.str();
  EXPECT_EQ(Cells("notready.txt", 11, 29, 21), U"Floppy disk not ready");
  EXPECT_EQ(Cells("notready.txt", 13, 31, 18), U"Press Esc to abort");
  EXPECT_TRUE(Shows("still", "Floppy disk not ready"));
  EXPECT_EQ(Cells("end.txt", 11, 32, 16), U"Backup complete ");
  EXPECT_EQ(Files("MONDAY"), (vector<string>{"DATA1221.LZH", "QUELMARC.DAT"}));
}

TEST_F(Mends, EscAtTheNotReadyPromptGivesUpOnceADisketteIsIn) {
  WriteControlFile("a:,ASK\r\nc:\\data\\*.*,DATA\r\n");
  WriteOnDiskette("MONDAY", "OLD.TXT", "an older backup");
  ASSERT_EQ(Run(kBackupAll + "{insert A MONDAY} n {eject A} Enter Esc {insert A MONDAY} Space "
                             "{snap end} Enter Esc"),
            0)
      << errors.str();
  EXPECT_EQ(Cells("end.txt", 11, 32, 16), U"Aborted backup..");
  EXPECT_EQ(Files("MONDAY"), vector<string>{"OLD.TXT"});
}

// A diskette whose tab is set takes no write: the prompt names it, and the step is tried again
// on the diskette put in after it.
TEST_F(Mends, AWriteProtectedDisketteIsToldAndAnotherTaken) {
  if (platform::testing::TestStoreName() != "images")
    GTEST_SKIP() << "a diskette kept as a host folder has no write-protect tab";
  WriteControlFile("a:,ASK\r\nc:\\data\\*.*,DATA\r\n");
  WriteOnDiskette("MONDAY", "OLD.TXT", "an older backup");
  const fs::path monday = Box().folder() / "MONDAY.img";
  fs::permissions(monday, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  std::filesystem::perm_options::remove);
  ASSERT_EQ(Run(kBackupAll + kMondayKept +
                "{snap protected} {eject A} {insert A TUESDAY} Space "
                "{snap end} Enter Esc"),
            0)
      << errors.str();
  EXPECT_EQ(Cells("protected.txt", 11, 30, 19), U"Write protect error");
  EXPECT_EQ(Cells("protected.txt", 13, 31, 18), U"Press Esc to abort");
  EXPECT_EQ(Files("MONDAY"), vector<string>{"OLD.TXT"});
  EXPECT_EQ(Files("TUESDAY"), (vector<string>{"DATA1221.LZH", "QUELMARC.DAT"}));
  EXPECT_EQ(Cells("end.txt", 11, 32, 16), U"Backup complete ");
}

// The box on a host file system with room for less than a diskette, its images sparse: the
// write the host cannot store is a fault of the drive, which stops the backup with its words,
// never a full diskette (the diskette has room) nor a drive that is not ready.
TEST_F(Mends, AFullHostFileSystemUnderTheBoxIsNoFullDiskette) {
  if (platform::testing::TestStoreName() != "images")
    GTEST_SKIP() << "a diskette kept as a host folder is the host's own files";
  WriteControlFile("a:,ASK\r\nc:\\data\\*.*,DATA\r\n");
  WriteOnC("data/noise.bin", Noise(200000, 7));
  const fs::path made = home / "A-made";
  fs::rename(Box().folder(), made);
  platform::block::testing::SmallFileSystem host(home / "A", 256);
  SKIP_WITHOUT_SMALL_FILE_SYSTEM(host);
  const std::string copy =
      "cp -a --sparse=always '" + made.string() + "/.' '" + (home / "A").string() + "/'";
  ASSERT_EQ(std::system(copy.c_str()), 0);
  EXPECT_EQ(Run(kBackupAll + kMondayKept + "{snap stopped} Enter"), 2) << errors.str();
  EXPECT_FALSE(Shows("stopped", "Diskette full"));
  EXPECT_FALSE(Shows("stopped", "Floppy disk not ready"));
  EXPECT_NE(errors.str().find("Write fault error"), std::string::npos) << errors.str();
}

}  // namespace
}  // namespace backuptest

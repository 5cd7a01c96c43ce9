// SPDX-License-Identifier: MIT
// Whole backups through quelm-replay: the day's diskette, several diskettes with a sliced
// archive, giving up, formatting, and what the diskettes hold read back by other LZH tools.
#include <chrono>

#include "tests/backup/backup_fixture.h"

namespace backuptest {
namespace {

using std::string;
using std::vector;

const string kTwoArchives = "a:,ASK\r\nc:\\data\\*.*,DATA\r\nc:\\docs\\*.txt,DOCS\r\n";

class DailyBackup : public BackupReplay {
 protected:
  DailyBackup() {
    WriteOnC("data/report.bin", Noise(20000, 1));
    WriteOnC("data/sub/notes.txt", "notes of the day\r\n");
    WriteOnC("docs/letter.txt", "Dear reader\r\n");
    WriteOnC("docs/skip.doc", "not a txt file");
  }
};

TEST_F(DailyBackup, AllArchivesGoOntoTheDayDiskette) {
  WriteControlFile(kTwoArchives);
  ASSERT_EQ(Run(kBackupAll + "{snap first} " + kMondayKept + "{snap end} Enter Esc"), 0)
      << errors.str();
  EXPECT_EQ(Cells("first.txt", 11, 19, 42), U"Insert Monday Backup diskette in drive a: ");
  EXPECT_EQ(Cells("first.txt", 13, 21, 38), U"Do you wish to Format the disk? Y/[N]?");
  EXPECT_EQ(Cells("first.txt", 13, 60, 1), U"_");
  EXPECT_EQ(Attr("first.attr", 13, 60), 0xB0);
  EXPECT_EQ(Cells("first.txt", 15, 31, 18), U"Press Esc to abort");
  EXPECT_EQ(Cells("first.txt", 17, 19, 19), U"[Press F1 for Help]");
  EXPECT_EQ(Cells("end.txt", 11, 32, 16), U"Backup complete ");
  EXPECT_EQ(Cells("end.txt", 13, 32, 16), U"Press any key...");
  EXPECT_EQ(Commands(),
            (vector<string>{"c:", "cd\\",  // start-up
                            "c:", "cd\\", "md\\tmp$$$", "cd\\tmp$$$",
                            "lha a /x DATA1221 c:\\data\\*.*", "lha a /x DOCS1221 c:\\docs\\*.txt",
                            "if exist in.dat del in.dat", "date < in.dat > out.dat",
                            "dir *.lzh > dir.lst", "copy c:\\quelmarc.dat a: > nul",
                            "dir a: > dir.lst", "c:", "cd\\tmp$$$", "if exist *.dat del *.dat",
                            "if exist *.lzh del *.lzh", "cd\\", "rd\\tmp$$$"}));
  EXPECT_EQ(EventsBetween("key Enter", "snap first").back(), "tone 265 1");
  EXPECT_EQ(Count("tone 440 2"), 2);  // the first question's and the end's
  EXPECT_EQ(Files("MONDAY"), (vector<string>{"DATA1221.LZH", "DOCS1221.LZH", "QUELMARC.DAT"}));
  EXPECT_EQ(Diskette("MONDAY").Read("QUELMARC.DAT"), kTwoArchives);
  EXPECT_FALSE(fs::exists(home / "C" / "TMP$$$") || fs::exists(home / "C" / "tmp$$$"));
}

TEST_F(DailyBackup, TheFirstQuestionShowsHelpAndStaysAndEveryGivingUpIsAnAbort) {
  WriteControlFile(kTwoArchives);
  ASSERT_EQ(Run(kBackupAll + "{insert A MONDAY} {snap asked} F1 {snap help} Space {snap back} n "
                             "{snap warning} Enter {snap end} Enter Esc"),
            0)
      << errors.str();
  EXPECT_TRUE(Shows("help", "Each days backup should be keep on a different floppy disk."));
  EXPECT_EQ(Screen("back.txt"), Screen("asked.txt"));
  EXPECT_EQ(Cells("warning.txt", 11, 21, 37), U"All Data on the Diskette will be lost");
  EXPECT_EQ(Cells("warning.txt", 13, 29, 23), U"Ok to proceed? [Y]/N? _");
  EXPECT_EQ(Cells("end.txt", 11, 32, 16), U"Backup complete ");
  // "N" at the warning, Esc in the type menu, Esc at the density question.
  for (const string way : {"n N", "y Esc", "y F1 Esc", "y Enter Esc"}) {
    WriteOnDiskette("TUESDAY", "OLD.TXT", "an older backup");
    ASSERT_EQ(Run(kBackupAll + "{insert A TUESDAY} " + way + " {snap end} Enter Esc"), 0) << way;
    EXPECT_EQ(Cells("end.txt", 11, 32, 16), U"Aborted backup..") << way;
    EXPECT_EQ(Files("TUESDAY"), vector<string>{"OLD.TXT"}) << way;
  }
}

TEST_F(DailyBackup, TheDisketteGivesBackTheTreesBytesAndTimesToOtherTools) {
  WriteControlFile(kTwoArchives);
  ASSERT_EQ(Run(kBackupAll + kMondayKept + "Enter Esc"), 0) << errors.str();
  const std::map<string, string> data{{"data/report.bin", Noise(20000, 1)},
                                      {"data/sub/notes.txt", "notes of the day\r\n"}};
  for (const string tool : {"lhasa x", "7z x -y"}) {
    const auto got = ReadBack(tool, "MONDAY", "DATA1221.LZH");
    ASSERT_EQ(got.size(), data.size()) << tool;
    for (const auto& [path, bytes] : data) {
      ASSERT_TRUE(got.count(path)) << tool << " " << path;
      EXPECT_EQ(got.at(path).bytes, bytes) << tool << " " << path;
      EXPECT_LE(std::chrono::abs(got.at(path).time - kSourceTime), std::chrono::seconds(2))
          << tool << " " << path;
    }
    const auto docs = ReadBack(tool, "MONDAY", "DOCS1221.LZH");
    ASSERT_EQ(docs.size(), 1u) << tool;
    EXPECT_EQ(docs.begin()->first, "docs/letter.txt");
    EXPECT_EQ(docs.begin()->second.bytes, "Dear reader\r\n");
  }
}

TEST_F(DailyBackup, EscAtTheFirstQuestionGivesUpAndCleansUp) {
  WriteControlFile(kTwoArchives);
  WriteOnDiskette("MONDAY", "OLD.TXT", "an older backup");
  ASSERT_EQ(Run(kBackupAll + "{insert A MONDAY} Esc {snap end} Enter Esc"), 0) << errors.str();
  EXPECT_EQ(Cells("end.txt", 11, 32, 16), U"Aborted backup..");
  EXPECT_EQ(Cells("end.txt", 12, 37, 6), U"======");
  EXPECT_EQ(Cells("end.txt", 13, 32, 16), U"Press any key...");
  const vector<string> commands = Commands();
  EXPECT_EQ(vector<string>(commands.end() - 6, commands.end()),
            (vector<string>{"c:", "cd\\tmp$$$", "if exist *.dat del *.dat",
                            "if exist *.lzh del *.lzh", "cd\\", "rd\\tmp$$$"}));
  EXPECT_EQ(std::count(commands.begin(), commands.end(), "dir *.lzh > dir.lst"), 0);
  EXPECT_EQ(Files("MONDAY"), vector<string>{"OLD.TXT"});
  EXPECT_EQ(Count("tone 440 2"), 1);  // no completion tune
}

// 1.3 MB that does not compress, on 720 KB diskettes: two diskettes, the archive sliced.
class SlicedBackup : public BackupReplay {
 protected:
  SlicedBackup() {
    WriteOnC("big/one.bin", Noise(900000, 2));
    WriteOnC("big/two.bin", Noise(400000, 3));
    WriteOnC("small/a.txt", "small\r\n");
    WriteControlFile("a:,ASK\r\nc:\\small\\*.*,SMAL\r\nc:\\big\\*.*,BIG\r\n");
    WriteOnDiskette("WEDNESDAY", "OLD1.LZH", "an older backup");
  }
  // The first question answered with a format as 720 KB (the format tool's Enter and "n").
  static string Format720() { return "y Down Down Enter Enter n "; }
};

TEST_F(SlicedBackup, SpreadsOverTwoDiskettesWithTheSliceToolsOwnPrompt) {
  const string keys = kBackupAll + "{insert A MONDAY} " + Format720() + "{snap next} " +
                      "{insert A WEDNESDAY} n Enter {snap one} {insert A MONDAY} Space " +
                      "{snap slice} {insert A WEDNESDAY} Space {snap end} Enter Esc";
  ASSERT_EQ(Run(keys), 0) << errors.str();
  EXPECT_EQ(Cells("next.txt", 11, 24, 31), U"This backup will take 2 disk(s)");
  EXPECT_EQ(Cells("next.txt", 13, 31, 18), U"Insert diskette  2");
  EXPECT_EQ(Cells("next.txt", 15, 21, 38), U"Do you wish to Format the disk? Y/[N]?");
  EXPECT_EQ(Cells("next.txt", 15, 60, 1), U"_");
  EXPECT_EQ(Cells("one.txt", 11, 31, 17), U"Insert diskette 1");
  EXPECT_EQ(Cells("one.txt", 13, 27, 25), U"Press any key to continue");
  EXPECT_TRUE(Shows("slice", "Insert the next diskette for BIG-1221.L02 in drive A:"));
  EXPECT_EQ(Cells("end.txt", 11, 32, 16), U"Backup complete ");
  const vector<string> commands = Commands();
  EXPECT_NE(std::find(commands.begin(), commands.end(), "format a: /n:9 /t:80"), commands.end());
  EXPECT_NE(std::find(commands.begin(), commands.end(), "slice BIG-1221.LZH a:"), commands.end());
  EXPECT_EQ(DisketteType("MONDAY"), "720K");
  const vector<string> first = Files("MONDAY");
  EXPECT_EQ(first, (vector<string>{"BIG-1221.L01", "QUELMARC.DAT", "SMAL1221.LZH"}));
  const vector<string> second = Files("WEDNESDAY");
  EXPECT_EQ(second, vector<string>{"BIG-1221.L02"}) << "the older backup's file is gone";
}

TEST_F(SlicedBackup, AnEmptyDriveAtInsertDisketteOneIsAskedForByTheProgram) {
  const string keys = kBackupAll + "{insert A MONDAY} " + Format720() +
                      "{insert A WEDNESDAY} n Enter {eject A} Space {snap notready} " +
                      "{insert A MONDAY} Space {insert A WEDNESDAY} Space {snap end} Enter Esc";
  ASSERT_EQ(Run(keys), 0) << errors.str();
  EXPECT_TRUE(Shows("notready", "Floppy disk not ready"));
  EXPECT_EQ(Cells("end.txt", 11, 32, 16), U"Backup complete ");
  EXPECT_EQ(Files("MONDAY"), (vector<string>{"BIG-1221.L01", "QUELMARC.DAT", "SMAL1221.LZH"}));
  EXPECT_EQ(Files("WEDNESDAY"), vector<string>{"BIG-1221.L02"});
}

TEST_F(SlicedBackup, FurtherDisketteQuestionTakesEscAndF1AsAnyOtherKey) {
  for (const string answer : {"Esc", "F1 {snap help} Space", "x"}) {
    const string keys = kBackupAll + "{insert A MONDAY} " + Format720() + "{insert A WEDNESDAY} " +
                        answer + " {snap warning} N {snap end} Enter Esc";
    ASSERT_EQ(Run(keys), 0) << answer << errors.str();
    EXPECT_EQ(Cells("warning.txt", 11, 21, 37), U"All Data on the Diskette will be lost") << answer;
    EXPECT_EQ(Cells("end.txt", 11, 32, 16), U"Aborted backup..") << answer;
    EXPECT_EQ(Files("WEDNESDAY"), vector<string>{"OLD1.LZH"}) << answer;
  }
  EXPECT_TRUE(Shows("help", "The system has calculated the number of diskettes needed"));
}

// Each type of the menu: the switches of the format command and the diskette it leaves.
TEST_F(DailyBackup, FormatsAsEachTypeOfTheMenu) {
  struct Case {
    string keys, command, type;
  };
  const vector<Case> cases{
      {"Enter y", "format a: /4", "360K"},
      {"Enter n", "format a: ", "1.44M"},
      {"Down Enter", "format a: ", "1.44M"},  // the drive's own type without a switch
      {"Down Down Enter", "format a: /n:9 /t:80", "720K"},
      {"Down Down Down Enter", "format a: ", "1.44M"},
  };
  for (const Case& c : cases) {
    WriteControlFile("a:,ASK\r\nc:\\docs\\*.txt,DOCS\r\n");
    const string spare = "SPARE" + std::to_string(&c - cases.data());
    ASSERT_EQ(Run(kBackupAll + "{new A " + spare + " 720K} {insert A " + spare +
                  "} y {snap types} " + c.keys + " Enter n {snap end} Enter Esc"),
              0)
        << c.keys << errors.str();
    EXPECT_EQ(Cells("types.txt", 11, 34, 11), U"360KB  5.25") << c.keys;
    EXPECT_EQ(Cells("types.txt", 14, 34, 11), U"1.44MB 3.5 ");
    EXPECT_EQ(Attr("types.attr", 11, 34), 0x70);
    EXPECT_EQ(Cells("types.txt", 16, 23, 34), U"Select type diskette, Esc to abort");
    const vector<string> commands = Commands();
    EXPECT_NE(std::find(commands.begin(), commands.end(), c.command), commands.end()) << c.keys;
    EXPECT_EQ(DisketteType(spare), c.type) << c.keys;
    EXPECT_EQ(Files(spare), (vector<string>{"DOCS1221.LZH", "QUELMARC.DAT"})) << c.keys;
    EXPECT_EQ(Cells("end.txt", 11, 32, 16), U"Backup complete ") << c.keys;
  }
}

}  // namespace
}  // namespace backuptest

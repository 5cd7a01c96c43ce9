// SPDX-License-Identifier: MIT
// Diskettes and archives that are not as they should be, and files already at the
// destination: what went wrong is named on the screen, no good file is replaced by a bad or
// partial one, and the program returns to the main menu.
#include <gtest/gtest.h>

#include "tests/restore/restore_fixture.h"

namespace {

namespace fs = std::filesystem;
using platform::diskette::DisketteType;
using restoretest::kToRestore;

class RestoreBadInput : public restoretest::RestoreTest {
 protected:
  RestoreBadInput() { WriteControlFile("a:,ASK\r\nC:\\DATA\\*.*,DATA\r\n"); }

  // DATA1221 cut over S1, S2 and S3.
  void ThreePieces() {
    Write(C("DATA/A.TXT"), "a");
    Write(C("DATA/BIG.BIN"), Noise(800000));
    for (const char* label : {"S1", "S2", "S3"}) NewDiskette(label, DisketteType::k360K);
    SlicedArchiveOn({"S1", "S2", "S3"}, "DATA1221", "c:\\data\\*.*");
    fs::remove_all(C("DATA"));
  }
  void ExpectNothingLeftBehind() {
    EXPECT_FALSE(fs::exists(C("DATA"))) << "no half-restored tree";
    EXPECT_FALSE(Holds(C(), "tmp$$$"));
    EXPECT_FALSE(Holds(C(), "DATA1221.LZH"));
    EXPECT_FALSE(Holds(C(), "SPLICE.$$$"));
  }
};

TEST_F(RestoreBadInput, WrongRepeatedAndDamagedPiecesAreNamedAndNothingIsRestored) {
  // An older backup of the same name, cut over O1 and O2.
  Write(C("DATA/BIG.BIN"), Noise(500000));
  for (const char* label : {"O1", "O2"}) NewDiskette(label, DisketteType::k360K);
  SlicedArchiveOn({"O1", "O2"}, "DATA1221", "c:\\data\\*.*");
  ThreePieces();
  Damage("S2", "DATA1221.L02", 200000);
  // The older backup's second diskette, the third, the first again, the damaged second, then
  // give up.
  ASSERT_EQ(Replay("{insert A S1} " + std::string(kToRestore) +
                   "Enter Enter Enter {insert A O2} x {insert A S3} x {insert A S1} x "
                   "{insert A S2} x Esc "
                   "{snap tools} Enter {snap done} Enter Esc"),
            0)
      << errors.str();
  EXPECT_TRUE(Shows("tools", "DATA1221.L02 belongs to another copy of DATA1221"));
  EXPECT_TRUE(Shows("tools", "DATA1221.L02 is not on this diskette (it holds DATA1221.L03)"));
  EXPECT_TRUE(Shows("tools", "DATA1221.L02 is not on this diskette (it holds DATA1221.L01)"));
  EXPECT_TRUE(Shows("tools", "DATA1221.L02 is damaged"));
  EXPECT_TRUE(Shows("tools", "not joined"));
  EXPECT_TRUE(Shows("tools", "Press any key to continue"));
  EXPECT_TRUE(Shows("done", "No files restored, press any key"));
  for (const auto& line : Commands()) EXPECT_NE(line.rfind("lha e", 0), 0u) << line;
  EXPECT_EQ(Count("cmd rd\\tmp$$$"), 1);
  ExpectNothingLeftBehind();
}

TEST_F(RestoreBadInput, AMissingPieceInAFileRestoreGivesAnEmptyList) {
  ThreePieces();
  ASSERT_EQ(Replay("{insert A S1} " + std::string(kToRestore) +
                   "Enter Enter i {eject A} x f Esc {snap tools} Enter {snap list} Enter "
                   "{snap done} Enter Esc"),
            0)
      << errors.str();
  EXPECT_EQ(Attr("tools.attr", 1, 1), 0x0e);
  EXPECT_TRUE(Shows("tools", "not joined"));
  EXPECT_NE(RowText("list", 8).find("No files"), std::string::npos) << RowText("list", 8);
  EXPECT_TRUE(Shows("done", "No files restored, press any key"));
  ExpectNothingLeftBehind();
}

// Two members of one archive fail: the archiver's count of them, not one for the archive.
TEST_F(RestoreBadInput, FilesThatFailTheirCheckAreNamedAndTheOldOnesStay) {
  Write(C("DATA/A.TXT"), "archived a");
  Write(C("DATA/M.BIN"), Noise(40000));
  Write(C("DATA/N.BIN"), Noise(40000));
  WholeArchiveOn("MONDAY", "DATA1221", "c:\\data\\*.*");
  // Within the stored data of each: M.BIN's first, N.BIN's 40000 bytes on.
  Damage("MONDAY", "DATA1221.LZH", 20000);
  Damage("MONDAY", "DATA1221.LZH", 60000);
  fs::remove_all(C("DATA"));
  Write(C("DATA/M.BIN"), "the copy of m on the disk");
  Write(C("DATA/N.BIN"), "the copy of n on the disk");
  ASSERT_EQ(Replay(std::string(kToRestore) +
                   "Enter Enter Enter {snap tools} Enter {snap done} Enter Esc"),
            0)
      << errors.str();
  EXPECT_EQ(Attr("tools.attr", 1, 1), 0x0e);
  for (const char* line : {"DATA\\M.BIN: CRC error, not extracted",
                           "DATA\\N.BIN: CRC error, not extracted", "Press any key to continue"})
    EXPECT_TRUE(Shows("tools", line)) << line << Slurp(out() / "tools.txt");
  EXPECT_TRUE(Shows("done", "2 files not restored, press any key"));
  EXPECT_EQ(Slurp(C("DATA/M.BIN")), "the copy of m on the disk");
  EXPECT_EQ(Slurp(C("DATA/N.BIN")), "the copy of n on the disk");
  EXPECT_EQ(Slurp(C("DATA/A.TXT")), "archived a");
}

// The archive was damaged before it was cut: the pieces join, and the member fails its check.
TEST_F(RestoreBadInput, ACrcErrorInACutArchiveIsCountedByBothKindsOfRestore) {
  Write(C("DATA/A.TXT"), "archived a");
  Write(C("DATA/N.BIN"), Noise(500000));
  for (const char* label : {"S1", "S2"}) NewDiskette(label, DisketteType::k360K);
  Box().Insert("S1");
  Dos("c:");
  Dos("cd\\");
  Dos("lha a /x DATA1221 c:\\data\\*.*");
  Damage(C("DATA1221.LZH"), 30000);
  Dos("copy c:\\quelmarc.dat a: > nul");
  Dos("slice DATA1221.LZH a:", {Insert("S2")});
  Dos("del DATA1221.LZH");
  struct Case {
    const char* kind;  // the answer to "All or Individual?"
    const char* list;  // the keys of the file list
  };
  for (const Case& c : {Case{"Enter", ""}, Case{"i", "Space Space Enter "}}) {
    fs::remove_all(C("DATA"));
    ASSERT_EQ(Replay("{insert A S1} " + std::string(kToRestore) + "Enter Enter " + c.kind +
                     " {insert A S2} x " + c.list + "{snap tools} x {snap done} x Esc"),
              0)
        << c.kind << errors.str() << Slurp(out() / "final.txt");
    EXPECT_TRUE(Shows("tools", "N.BIN: CRC error, not extracted")) << c.kind;
    EXPECT_TRUE(Shows("done", "1 file not restored, press any key")) << c.kind;
    EXPECT_EQ(Slurp(C("DATA/A.TXT")), "archived a") << c.kind;
    EXPECT_FALSE(fs::exists(C("DATA/N.BIN"))) << c.kind;
    EXPECT_FALSE(Holds(C(), "tmp$$$")) << c.kind;
  }
}

// A whole restore whose archive holds a damaged header after its first member: the files
// before it come back, and how many did not is not known.
TEST_F(RestoreBadInput, ADamagedHeaderInAWholeRestoreLeavesNotAllFilesRestored) {
  Write(C("DATA/A.TXT"), "archived a");
  Write(C("DATA/B.TXT"), "archived b");
  WholeArchiveOn("MONDAY", "DATA1221", "c:\\data\\*.*");
  const std::string archive = Diskette("MONDAY").Read("DATA1221.LZH");
  const std::size_t second = archive.find("-lh", archive.find("-lh") + 1);
  ASSERT_NE(second, std::string::npos);
  Damage("MONDAY", "DATA1221.LZH", second + 1);  // its method
  fs::remove_all(C("DATA"));
  ASSERT_EQ(Replay(std::string(kToRestore) +
                   "Enter Enter Enter {snap tools} Enter {snap done} Enter Esc"),
            0)
      << errors.str();
  EXPECT_TRUE(Shows("tools", "damaged header")) << Slurp(out() / "tools.txt");
  EXPECT_TRUE(Shows("done", "Not all files restored, press any key"));
  EXPECT_EQ(fs::exists(C("DATA/A.TXT")) + fs::exists(C("DATA/B.TXT")), 1);
}

TEST_F(RestoreBadInput, ExistingFilesAreReplacedOnlyWhenTheUserSaysSo) {
  Write(C("DATA/A.TXT"), "archived a");
  Write(C("DATA/B.TXT"), "archived b");
  WholeArchiveOn("MONDAY", "DATA1221", "c:\\data\\*.*");
  Write(C("DATA/A.TXT"), "edited since");
  Write(C("DATA/B.TXT"), "edited too");
  // Whole: N for A.TXT, Y for B.TXT. Then A.TXT alone, with Y.
  ASSERT_EQ(Replay(std::string(kToRestore) + "Enter Enter Enter n {snap whole} y Enter " +
                   kToRestore + "Enter Enter i {snap list} Space Enter {snap single} Y Enter Esc"),
            0)
      << errors.str();
  EXPECT_TRUE(Shows("whole", "DATA\\A.TXT exists. Overwrite? [Y/N/A] N"));
  EXPECT_TRUE(Shows("whole", "DATA\\B.TXT exists. Overwrite? [Y/N/A]"));
  EXPECT_TRUE(Shows("single", "DATA\\A.TXT exists. Overwrite? [Y/N/A]"));
  EXPECT_EQ(Slurp(C("DATA/A.TXT")), "archived a");
  EXPECT_EQ(Slurp(C("DATA/B.TXT")), "archived b");
  EXPECT_FALSE(Holds(C(), "tmp$$$"));
}

}  // namespace

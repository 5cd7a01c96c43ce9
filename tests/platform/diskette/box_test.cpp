// SPDX-License-Identifier: MIT
// The box of diskettes on the host, shared by every process that opens it, whether it keeps
// them as images or as folders; and what a box of folders keeps in each diskette.ini.
#include <gtest/gtest.h>

#include "platform/diskette/diskette_box.h"
#include "tests/platform/diskette/diskette_files.h"
#include "tests/support/host_files.h"

namespace platform::diskette {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> Labels(const DisketteBox& box) {
  std::vector<std::string> labels;
  for (const auto& info : box.List()) labels.push_back(info.label);
  return labels;
}

class DisketteBoxTest : public ::testing::TestWithParam<BoxStore> {};

TEST_P(DisketteBoxTest, StartsWithTheSevenDayDiskettesNoneInserted) {
  testing::TempFolder temp;
  DisketteBox box(temp.path() / "A", GetParam());
  box.CreateDefaults();
  const auto list = box.List();
  ASSERT_EQ(list.size(), 7u);
  for (const auto& info : list) {
    EXPECT_EQ(info.type, DisketteType::k1440K);
    EXPECT_FALSE(info.inserted);
  }
  box.Create("ARCHIVE", DisketteType::k720K);
  EXPECT_EQ(Labels(box), (std::vector<std::string>{"MONDAY", "TUESDAY", "WEDNESDAY", "THURSDAY",
                                                   "FRIDAY", "SATURDAY", "SUNDAY", "ARCHIVE"}));
  EXPECT_FALSE(box.Inserted());
  box.CreateDefaults();  // a second start adds nothing
  EXPECT_EQ(box.List().size(), 8u);
}

TEST_P(DisketteBoxTest, ASwapMadeElsewhereIsSeenAtTheNextAccess) {
  testing::TempFolder temp;
  DisketteBox here(temp.path() / "A", GetParam());
  DisketteBox other_process(temp.path() / "A", GetParam());
  here.CreateDefaults();
  const auto drive = MakeBoxDrive(here);
  other_process.Insert("monday");
  EXPECT_EQ(here.Inserted(), "MONDAY");
  const auto volume = drive->Mount();
  ASSERT_TRUE(volume);
  EXPECT_EQ(volume->layout->total_clusters, 2847);
  EXPECT_EQ(volume->label, "MONDAY");
  other_process.Eject();
  EXPECT_FALSE(drive->Mount());
}

TEST_P(DisketteBoxTest, RefusesBadLabelsAndDuplicates) {
  testing::TempFolder temp;
  DisketteBox box(temp.path() / "A", GetParam());
  box.CreateDefaults();
  EXPECT_THROW(box.Create("monday", DisketteType::k360K), BoxError);
  EXPECT_THROW(box.Create("TWELVE_CHARS", DisketteType::k360K), BoxError);
  // What DOS's LABEL refuses, and characters beyond ASCII (a host's UTF-8).
  for (const char* bad : {"A*B", "A(B)", "A&B", "Caf\xC3\xA9", "A\x7F"})
    EXPECT_THROW(box.Create(bad, DisketteType::k360K), BoxError) << bad;
  box.Create("$%'@`{}~-_!", DisketteType::k360K);
  EXPECT_THROW(box.Insert("NOSUCH"), BoxError);
  box.Insert("MONDAY");
  box.Relabel("Backup 1");
  EXPECT_EQ(box.Inserted(), "BACKUP 1");
  EXPECT_THROW(box.Relabel("TUESDAY"), BoxError);
}

TEST_P(DisketteBoxTest, RenameRelabelsADisketteOutsideTheDriveWithItsFiles) {
  testing::TempFolder temp;
  DisketteBox box(temp.path() / "A", GetParam());
  box.CreateDefaults();
  testing::DisketteFiles(box, "FRIDAY").Write("KEEP.TXT", "kept");
  box.Rename("friday", "Week 51");
  EXPECT_EQ(Labels(box).back(), "WEEK 51");
  EXPECT_EQ(testing::DisketteFiles(box, "WEEK 51").Read("KEEP.TXT"), "kept");
  EXPECT_FALSE(box.Inserted());
  EXPECT_THROW(box.Rename("WEEK 51", "monday"), BoxError);
  EXPECT_THROW(box.Rename("NOSUCH", "OTHER"), BoxError);
}

TEST_P(DisketteBoxTest, RemoveEjectsTheDisketteInTheDriveAndKeepsItAside) {
  testing::TempFolder temp;
  DisketteBox box(temp.path() / "A", GetParam());
  box.CreateDefaults();
  box.Insert("TUESDAY");
  EXPECT_FALSE(box.Remove("monday"));
  EXPECT_EQ(box.Inserted(), "TUESDAY");
  EXPECT_TRUE(box.Remove("tuesday"));
  EXPECT_FALSE(box.Inserted());
  EXPECT_FALSE(box.MissingInserted());
  EXPECT_EQ(Labels(box),
            (std::vector<std::string>{"WEDNESDAY", "THURSDAY", "FRIDAY", "SATURDAY", "SUNDAY"}));
  EXPECT_EQ(std::distance(fs::directory_iterator(temp.path() / "A" / "removed"),
                          fs::directory_iterator()),
            2);
  EXPECT_THROW(box.Remove("MONDAY"), BoxError);
}

TEST(DisketteBox, DamageByHandIsNamedAndSparesTheOthers) {
  testing::TempFolder temp;
  DisketteBox box(temp.path() / "A", BoxStore::kFolders);
  box.CreateDefaults();
  // An unknown type on one diskette, and the inserted diskette's folder removed.
  testing::WriteHostFile(temp.path() / "A" / "FRIDAY" / "diskette.ini",
                         "type=2.5M\nlabel=FRIDAY\n");
  box.Insert("MONDAY");
  fs::remove_all(temp.path() / "A" / "MONDAY");
  EXPECT_FALSE(box.Mounted());
  EXPECT_EQ(box.MissingInserted(), "MONDAY");
  const auto list = box.List();
  ASSERT_EQ(list.size(), 6u);
  for (const auto& info : list) {
    if (info.label == "FRIDAY") {
      EXPECT_FALSE(info.type);
      EXPECT_NE(info.problem.find("2.5M"), std::string::npos);
    } else {
      EXPECT_EQ(info.problem, "") << info.label;
    }
  }
  EXPECT_THROW(box.Insert("FRIDAY"), BoxError);
  box.Insert("TUESDAY");
  EXPECT_TRUE(box.Mounted());
}

TEST(DisketteBox, ADamagedDisketteIniNamesTheFileAndTheField) {
  testing::TempFolder temp;
  DisketteBox box(temp.path() / "A", BoxStore::kFolders);
  box.CreateDefaults();
  box.Insert("MONDAY");
  const fs::path ini = temp.path() / "A" / "MONDAY" / "diskette.ini";
  const std::pair<const char*, const char*> cases[] = {
      {"type=1.44M\nlabel=MONDAY\nserial=abc\n", "field serial: 'abc'"},
      {"type=1.44M\nlabel=MONDAY\nserial=99999999999\n", "field serial: '99999999999'"},
      {"type=1.44M\nlabel=MONDAY\nserial=-1\n", "field serial: '-1'"},
      {"label=MONDAY\nserial=7\n", "field type is missing"},
      {"type=huge\nlabel=MONDAY\n", "field type: unknown type 'huge'"},
  };
  for (const auto& [text, field] : cases) {
    testing::WriteHostFile(ini, text);
    const auto list = box.List();
    EXPECT_NE(list.front().problem.find(ini.string() + ": " + field), std::string::npos)
        << list.front().problem;
    EXPECT_FALSE(box.Mounted()) << text;
    try {
      box.Relabel("NEW");
      ADD_FAILURE() << text;
    } catch (const BoxError& error) {
      EXPECT_NE(std::string(error.what()).find(ini.string() + ": " + field), std::string::npos)
          << error.what();
    }
  }
  testing::WriteHostFile(ini, "type=1.44M\nlabel=MONDAY\nserial=4294967295\n");
  box.Relabel("NEW");
  EXPECT_EQ(box.Mounted()->serial, 4294967295u);
}

TEST_P(DisketteBoxTest, FormatEmptiesTheDisketteAndSetsItsTypeAndTheSerialGiven) {
  testing::TempFolder temp;
  DisketteBox box(temp.path() / "A", GetParam());
  box.CreateDefaults();
  box.Insert("MONDAY");
  testing::DisketteFiles(box, "MONDAY").Write("OLD.LZH", "old");
  const auto drive = MakeBoxDrive(box);
  ASSERT_TRUE(drive->Mount());
  box.Format(DisketteType::k720K, 0x12345678, {});
  const auto volume = drive->Mount();
  ASSERT_TRUE(volume);
  EXPECT_EQ(volume->layout->total_clusters, 713);
  EXPECT_TRUE(testing::DisketteFiles(box, "MONDAY").List().empty());
  EXPECT_EQ(volume->label, "MONDAY");
  EXPECT_EQ(volume->serial, 0x12345678u);
}

INSTANTIATE_TEST_SUITE_P(Stores, DisketteBoxTest,
                         ::testing::Values(BoxStore::kImages, BoxStore::kFolders),
                         [](const auto& info) {
                           return info.param == BoxStore::kImages ? "Images" : "Folders";
                         });

}  // namespace
}  // namespace platform::diskette

// The box of diskettes as folders on the host, shared by every process that opens it.
#include <gtest/gtest.h>

#include "platform/diskette/diskette_box.h"
#include "tests/platform/dos/temp_folder.h"

namespace platform::diskette {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> Labels(const DisketteBox& box) {
  std::vector<std::string> labels;
  for (const auto& info : box.List()) labels.push_back(info.label);
  return labels;
}

TEST(DisketteBox, StartsWithTheSevenDayDiskettesNoneInserted) {
  testing::TempFolder temp;
  DisketteBox box(temp.path() / "A", BoxStore::kFolders);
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

TEST(DisketteBox, ASwapMadeElsewhereIsSeenAtTheNextAccess) {
  testing::TempFolder temp;
  DisketteBox here(temp.path() / "A", BoxStore::kFolders);
  DisketteBox other_process(temp.path() / "A", BoxStore::kFolders);
  here.CreateDefaults();
  other_process.Insert("monday");
  EXPECT_EQ(here.Inserted(), "MONDAY");
  ASSERT_TRUE(here.Mounted());
  EXPECT_EQ(here.Mounted()->layout->total_clusters, 2847);
  other_process.Eject();
  EXPECT_FALSE(here.Mounted());
}

TEST(DisketteBox, RefusesBadLabelsAndDuplicates) {
  testing::TempFolder temp;
  DisketteBox box(temp.path() / "A", BoxStore::kFolders);
  box.CreateDefaults();
  EXPECT_THROW(box.Create("monday", DisketteType::k360K), BoxError);
  EXPECT_THROW(box.Create("TWELVE_CHARS", DisketteType::k360K), BoxError);
  EXPECT_THROW(box.Create("A*B", DisketteType::k360K), BoxError);
  EXPECT_THROW(box.Insert("NOSUCH"), BoxError);
  box.Insert("MONDAY");
  box.Relabel("Backup 1");
  EXPECT_EQ(box.Inserted(), "BACKUP 1");
  EXPECT_THROW(box.Relabel("TUESDAY"), BoxError);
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

TEST(DisketteBox, FormatEmptiesTheDisketteAndSetsItsType) {
  testing::TempFolder temp;
  DisketteBox box(temp.path() / "A", BoxStore::kFolders);
  box.CreateDefaults();
  box.Insert("MONDAY");
  testing::WriteHostFile(box.Mounted()->root / "OLD.LZH", "old");
  const auto serial = box.Mounted()->serial;
  box.Format(DisketteType::k720K, 0x12345678);
  const auto volume = box.Mounted();
  ASSERT_TRUE(volume);
  EXPECT_EQ(volume->layout->total_clusters, 713);
  EXPECT_TRUE(fs::is_empty(volume->root));
  EXPECT_EQ(volume->label, "MONDAY");
  EXPECT_NE(volume->serial, serial);
}

}  // namespace
}  // namespace platform::diskette

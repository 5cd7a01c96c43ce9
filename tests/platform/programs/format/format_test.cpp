// SPDX-License-Identifier: MIT
#include "platform/programs/format/format.h"

#include <filesystem>

#include "tests/platform/fat/label_stamp.h"
#include "tests/platform/shell/shell_fixture.h"
#include "tests/support/host_files.h"

namespace platform::testing {
namespace {

namespace fs = std::filesystem;

class FormatTest : public ShellTest {
 protected:
  FormatTest() {
    programs::FormatDrives drives{
        [this](char letter) { return letter == 'A' ? &box_ : nullptr; },
        [this](char letter) -> std::optional<fs::path> {
          if (letter == 'B') return b();
          return std::nullopt;
        },
        [this](char letter) { return letter == 'B' ? b_medium_ : std::nullopt; }};
    Shell({{"format", programs::MakeFormat(drives)}});
  }
  int TotalClusters() { return dos_->FreeSpace('A').total_clusters; }
  std::optional<programs::FatMedium> b_medium_;  // B:'s own FAT medium, when a test gives one
};

TEST_F(FormatTest, SwitchesChooseTheDisketteType) {
  const std::pair<const char*, int> cases[] = {
      {"format a: /4", 354}, {"format a: /n:9 /t:80", 713}, {"format a: ", 2847}};
  for (const auto& [line, clusters] : cases) {
    a().Write("OLD.LZH", "old backup");
    tty_.written.clear();
    tty_.Type("\rn");
    Run(line);
    EXPECT_EQ(TotalClusters(), clusters) << line;
    EXPECT_TRUE(a().List().empty()) << line;
    EXPECT_TRUE(tty_.Finished()) << line;
  }
  const std::string& shown = tty_.written;
  EXPECT_NE(shown.find("Insert new diskette for drive A:\r\nand press ENTER when ready..."),
            std::string::npos);
  EXPECT_NE(shown.find("Format complete"), std::string::npos);
  EXPECT_NE(shown.find("   1457664 bytes total disk space"), std::string::npos);
  EXPECT_NE(shown.find("   1457664 bytes available on disk"), std::string::npos);
  EXPECT_NE(shown.find("Format another (Y/N)?"), std::string::npos);
  EXPECT_EQ(box_.Inserted(), "MONDAY");
}

// The label keeps the machine's clock (the fixture's 2026-12-21 14:05), not the host's.
TEST_F(FormatTest, TheLabelTakesTheMachinesClock) {
  if (TestStoreName() != "images") GTEST_SKIP() << "a box of folders keeps no label entry";
  tty_.Type("\rn");
  Run("format a:");
  const std::optional<fs::path> image = box_.ImageOf("MONDAY");
  ASSERT_TRUE(image);
  EXPECT_EQ(LabelStampOf(ReadHostFile(*image)), PackStamp(calendar_.Now()));
}

TEST_F(FormatTest, FormatsAnotherDisketteOnRequest) {
  tty_.Type("\r");
  tty_.Then([this] { box_.Insert("TUESDAY"); }, "y");
  tty_.Type("\rn");
  Run("format a: /4");
  EXPECT_EQ(TotalClusters(), 354);
  box_.Insert("MONDAY");
  EXPECT_EQ(TotalClusters(), 354);
  box_.Insert("WEDNESDAY");
  EXPECT_EQ(TotalClusters(), 2847);
}

TEST_F(FormatTest, AnEmptyDriveAsksForADiskette) {
  box_.Eject();
  tty_.Type("\r");
  tty_.Then([this] { box_.Insert("FRIDAY"); }, "r");
  tty_.Type("n");
  Run("format a: /n:9 /t:80");
  EXPECT_NE(tty_.written.find("Not ready reading drive A"), std::string::npos);
  EXPECT_EQ(TotalClusters(), 713);
}

TEST_F(FormatTest, AMediumIsEmptiedOnlyAfterItsOwnQuestion) {
  WriteHostFile(b() / "keep.txt", "data");
  WriteHostFile(b() / "folder" / "inner.txt", "data");
  tty_.Type("\rn");  // Enter, then "n" to "Proceed with Format (Y/N)?"
  tty_.Type("n");    // "Format another (Y/N)?"
  Run("format b:");
  EXPECT_NE(tty_.written.find("Proceed with Format (Y/N)?"), std::string::npos);
  EXPECT_TRUE(fs::exists(b() / "keep.txt"));
  tty_.Type("\ryn");
  Run("format b:");
  EXPECT_TRUE(fs::is_directory(b()));
  EXPECT_TRUE(fs::is_empty(b()));
}

// A format that fails never says it completed: its words and "Format terminated" follow the
// progress, for a box diskette and for a drive's own medium alike.
TEST_F(FormatTest, AFailedFormatIsNeverCalledComplete) {
  b_medium_ = programs::FatMedium{false, [](diskette::DisketteType, std::uint32_t, FileStamp) {
                                    return Outcome<>(Refusal{"the medium is smaller than 1.44M"});
                                  }};
  std::vector<std::pair<std::string, std::string>> cases = {
      {"format b:", "the medium is smaller than 1.44M"}};
  if (TestStoreName() == "images") {
    fs::permissions(*box_.ImageOf("MONDAY"), fs::perms::all, fs::perm_options::remove);
    cases.push_back({"format a:", "Write protect error"});
  }
  for (const auto& [line, words] : cases) {
    tty_.written.clear();
    tty_.Type("\rn");
    Run(line);
    const std::string& shown = tty_.written;
    EXPECT_EQ(shown.find("Format complete"), std::string::npos) << line << ": " << shown;
    EXPECT_NE(shown.find(words + "\r\nFormat terminated"), std::string::npos) << shown;
  }
}

TEST_F(FormatTest, RefusesHardDisksAndUnknownSwitches) {
  WriteHostFile(c() / "precious.txt", "data");
  const std::pair<const char*, const char*> cases[] = {
      {"format c:", "only diskettes are formatted"},
      {"format a: /q /x", "Invalid parameter"},
      {"format", "Required parameter missing"},
      {"format q:", "Invalid drive specification"},
  };
  for (const auto& [line, message] : cases) {
    tty_.written.clear();
    Run(line);
    EXPECT_NE(tty_.written.find(message), std::string::npos) << line;
  }
  EXPECT_TRUE(fs::exists(c() / "precious.txt"));
}

}  // namespace
}  // namespace platform::testing

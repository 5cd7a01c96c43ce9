// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <fstream>
#include <map>

#include "platform/machine/machine.h"
#include "tests/support/host_files.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

class SettingsTest : public ::testing::Test {
 protected:
  MachineSettings Load() {
    return SettingsFromEnvironment([this](std::string_view name) -> std::optional<std::string> {
      auto it = env_.find(std::string(name));
      if (it == env_.end()) return std::nullopt;
      return it->second;
    });
  }
  // The variable a refused setting names.
  std::string RefusedVariable() {
    try {
      Load();
    } catch (const MachineConfigError& error) {
      EXPECT_NE(std::string(error.what()).find(error.variable()), std::string::npos);
      return error.variable();
    }
    return "";
  }

  testing::TempFolder temp_;
  std::map<std::string, std::string> env_{{"HOME", temp_.path().string()}};
};

TEST_F(SettingsTest, FirstStartLaysOutTheDefaultMachine) {
  const MachineSettings settings = Load();
  const fs::path home = temp_.path() / ".local/share/quelm";
  EXPECT_EQ(settings.home, home);
  EXPECT_TRUE(fs::is_directory(home / "C"));
  EXPECT_TRUE(fs::is_empty(home / "C"));
  ASSERT_EQ(settings.drives.size(), 2u);
  EXPECT_EQ(settings.drives.at('C').kind, DriveSetting::Kind::kFolder);
  EXPECT_EQ(settings.drives.at('A').kind, DriveSetting::Kind::kBox);
  diskette::DisketteBox box(settings.drives.at('A').folder, settings.drives.at('A').store);
  EXPECT_EQ(box.List().size(), 7u);
  EXPECT_FALSE(box.Inserted());
  EXPECT_FALSE(settings.clock);

  env_["XDG_DATA_HOME"] = (temp_.path() / "xdg").string();
  EXPECT_EQ(Load().home, temp_.path() / "xdg" / "quelm");
}

TEST_F(SettingsTest, DrivesAndClockFromTheirVariables) {
  fs::create_directories(temp_.path() / "home-data");
  env_["QUELM_HOME"] = (temp_.path() / "machine").string();
  env_["QUELM_DISKETTES"] = "folders";
  env_["QUELM_DRIVE_D"] = (temp_.path() / "home-data").string();
  env_["QUELM_DRIVE_A"] = (temp_.path() / "usb-stick").string();  // may be missing: not ready
  env_["QUELM_DRIVE_B"] = "box:" + (temp_.path() / "box-b").string();
  env_["QUELM_CLOCK"] = "2026-12-21T23:59:30";
  const MachineSettings settings = Load();
  EXPECT_EQ(settings.drives.at('D').folder, temp_.path() / "home-data");
  EXPECT_EQ(settings.drives.at('A').kind, DriveSetting::Kind::kMedium);
  EXPECT_EQ(settings.drives.at('B').kind, DriveSetting::Kind::kBox);
  EXPECT_EQ(
      diskette::DisketteBox(temp_.path() / "box-b", diskette::BoxStore::kFolders).List().size(),
      7u);
  EXPECT_EQ(settings.clock, (DateTime{2026, 12, 21, 23, 59, 30}));
  EXPECT_TRUE(fs::is_directory(temp_.path() / "machine" / "C"));
}

TEST_F(SettingsTest, SpeakerFromItsVariable) {
  using Kind = SpeakerSetting::Kind;
  EXPECT_EQ(Load().speaker.kind, Kind::kAuto);
  for (const auto& [value, kind] : {std::pair{"auto", Kind::kAuto}, std::pair{"off", Kind::kOff},
                                    std::pair{"bell", Kind::kBell}, std::pair{"", Kind::kAuto}}) {
    env_["QUELM_SPEAKER"] = value;
    EXPECT_EQ(Load().speaker.kind, kind) << value;
  }
  env_["QUELM_SPEAKER"] = "wav:" + (temp_.path() / "tones.wav").string();
  const SpeakerSetting wav = Load().speaker;
  EXPECT_EQ(wav.kind, Kind::kWav);
  EXPECT_EQ(wav.file, temp_.path() / "tones.wav");
  EXPECT_FALSE(fs::exists(wav.file)) << "only the machine writes it";
}

TEST_F(SettingsTest, VerifyFromItsVariable) {
  EXPECT_EQ(Load().verify, std::nullopt);
  for (const auto& [value, verify] : {std::pair{"on", true}, std::pair{"off", false}}) {
    env_["QUELM_VERIFY"] = value;
    EXPECT_EQ(Load().verify, verify) << value;
  }
}

TEST_F(SettingsTest, ABadSettingNamesItsVariable) {
  const std::pair<const char*, const char*> cases[] = {
      {"QUELM_DRIVE_C", "/no/such/folder"},
      {"QUELM_DRIVE_E", "/no/such/folder"},
      {"QUELM_CLOCK", "2026-13-01T00:00:00"},
      {"QUELM_CLOCK", "yesterday"},
      {"QUELM_DRIVE_B", "box:"},
      {"QUELM_SPEAKER", "loud"},
      {"QUELM_SPEAKER", "AUTO"},
      {"QUELM_SPEAKER", "wav:"},
      {"QUELM_SPEAKER", "wav:/no/such/folder/tones.wav"},
      {"QUELM_SPEAKER", "wav:/"},
      {"QUELM_VERIFY", "yes"},
  };
  for (const auto& [variable, value] : cases) {
    env_ = {{"HOME", temp_.path().string()}, {variable, value}};
    EXPECT_EQ(RefusedVariable(), variable) << value;
  }
}

TEST_F(SettingsTest, AnImageFileGivenAsAFolderIsRefusedWithTheFormMeant) {
  const fs::path image = temp_.path() / "monday.dat";
  std::ofstream(image) << "a diskette's bytes";
  for (const fs::path& value : {image, temp_.path() / "missing.IMG", temp_.path() / "b.ima"}) {
    env_["QUELM_DRIVE_B"] = value.string();
    try {
      Load();
      ADD_FAILURE() << value << " was taken for a folder";
    } catch (const MachineConfigError& error) {
      EXPECT_EQ(error.variable(), "QUELM_DRIVE_B");
      EXPECT_NE(std::string(error.what()).find("did you mean image:" + value.string() + "?"),
                std::string::npos)
          << error.what();
    }
  }
}

}  // namespace
}  // namespace platform

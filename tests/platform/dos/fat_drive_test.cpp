// SPDX-License-Identifier: MIT
// A FAT diskette as a drive, beneath the DOS services: what its volume refuses comes back as
// the DOS code, and a format keeps the diskette's label.
#include "platform/dos/fat_drive.h"

#include <gtest/gtest.h>

#include <functional>

#include "platform/block/faulty_device.h"
#include "platform/block/image_file_device.h"
#include "platform/fat/diskette_kind.h"
#include "platform/fat/format.h"
#include "tests/platform/fat/label_stamp.h"
#include "tests/support/host_files.h"

namespace platform::dos {
namespace {

const fat::DisketteKind& k1440K() { return fat::KindOf(fat::DisketteType::k1440K); }

class FatDriveTest : public ::testing::Test {
 protected:
  FatDriveTest() : file_(temp_.path() / "a.img") {
    block::CreateImageFile(file_, k1440K().TotalSectors());
    image_ = std::make_unique<block::ImageFileDevice>(file_);
    fat::Format(*image_, {&k1440K(), "KEPT", 0x1234, {}});
    auto faulty = std::make_unique<block::FaultyDevice>(*image_);
    faulty_ = faulty.get();
    drive_ = MakeFatDrive(std::move(faulty), file_.string());
  }
  Storage& storage() {
    volume_ = drive_->Mount();
    EXPECT_TRUE(volume_);
    return *volume_->storage;
  }

  testing::TempFolder temp_;
  std::filesystem::path file_;
  std::unique_ptr<block::ImageFileDevice> image_;
  block::FaultyDevice* faulty_ = nullptr;
  std::unique_ptr<Drive> drive_;
  std::optional<Volume> volume_;
};

// The DOS services look first where they can; whatever reaches the volume still fails with
// the code DOS gives.
TEST_F(FatDriveTest, WhatTheVolumeRefusesIsTheDosCode) {
  Storage& files = storage();
  ASSERT_TRUE(files.MakeFolder("DIR", 0).ok());
  ASSERT_TRUE(files.Create("FILE.TXT", false, false).ok());
  const struct {
    const char* what;
    std::function<int()> call;
    int code;
  } cases[] = {
      {"open a missing file", [&] { return files.Open("MISSING.TXT", Access::kRead).code(); },
       doserr::kFileNotFound},
      {"open in a missing folder",
       [&] { return files.Open("NODIR\\FILE.TXT", Access::kRead).code(); }, doserr::kPathNotFound},
      {"open a folder", [&] { return files.Open("DIR", Access::kRead).code(); },
       doserr::kAccessDenied},
      {"make a file there is", [&] { return files.Create("FILE.TXT", true, true).code(); },
       doserr::kFileExists},
      {"make a folder there is", [&] { return files.MakeFolder("DIR", 0).code(); },
       doserr::kFileExists},
      {"delete a missing file", [&] { return files.Delete("MISSING.TXT").code(); },
       doserr::kFileNotFound},
      {"remove a file as a folder", [&] { return files.RemoveFolder("FILE.TXT").code(); },
       doserr::kPathNotFound},
  };
  for (const auto& c : cases) EXPECT_EQ(c.call(), c.code) << c.what;
}

// A name is found by DOS in any case, the first in directory order; by its host name only as
// its entry writes it, whatever case of it comes first.
TEST_F(FatDriveTest, NamesAreFoundInAnyCaseAndHostNamesAsWritten) {
  Storage& files = storage();
  ASSERT_TRUE(files.MakeFolder("DIR", 0).ok());
  for (const char* place : {"abc.txt", "ABC.TXT", "ONE.TXT", "DIR\\two.txt"})
    ASSERT_TRUE(files.Create(place, false, false).ok()) << place;
  const struct {
    std::vector<std::string> parts;
    const char* found;  // the place Walk finds, "" for none
  } walks[] = {{{"ABC.TXT"}, "abc.txt"}, {{"abc.txt"}, "abc.txt"},
               {{"one.txt"}, "ONE.TXT"}, {{"dir", "TWO.TXT"}, "DIR\\two.txt"},
               {{"NONE.TXT"}, ""},       {{"A B.TXT"}, ""}};
  for (const auto& walk : walks) {
    const auto walked = files.Walk(walk.parts);
    ASSERT_TRUE(walked.ok()) << walk.parts.back();
    EXPECT_EQ(walked->entry ? walked->entry->place : "", walk.found) << walk.parts.back();
  }
  const struct {
    const char* folder;
    const char* host;
    const char* found;
  } hosts[] = {{"", "abc.txt", "abc.txt"}, {"", "ABC.TXT", "ABC.TXT"},
               {"", "one.txt", ""},        {"", "ONE.TXT", "ONE.TXT"},
               {"DIR", "TWO.TXT", ""},     {"DIR", "two.txt", "DIR\\two.txt"}};
  for (const auto& host : hosts) {
    const auto found = files.FindHostName(host.folder, host.host);
    ASSERT_TRUE(found.ok()) << host.host;
    EXPECT_EQ(*found ? (*found)->place : "", host.found) << host.host;
  }
}

TEST_F(FatDriveTest, AFormatKeepsTheLabelAndEmptiesTheDiskette) {
  ASSERT_TRUE(storage().Create("FILE.TXT", false, false).ok());
  const FileStamp made = PackStamp({2026, 12, 21, 9, 30, 0});
  ASSERT_TRUE(drive_->Format(k1440K(), 0xABCD, made));
  Storage& files = storage();
  EXPECT_EQ(volume_->label, "KEPT");
  EXPECT_EQ(volume_->serial, 0xABCDu);
  EXPECT_FALSE(files.Stat("FILE.TXT"));
  EXPECT_EQ(testing::LabelStampOf(testing::ReadHostFile(file_)), made);
}

// A format whose first write fails is refused with the fault's words, and leaves the diskette
// as it was.
TEST_F(FatDriveTest, AFormatThatCannotWriteIsRefusedWithItsFault) {
  ASSERT_TRUE(storage().Create("FILE.TXT", false, false).ok());
  faulty_->FailWrites(0, 1000);
  const Outcome<> formatted = drive_->Format(k1440K(), 0xABCD, {});
  ASSERT_FALSE(formatted);
  EXPECT_EQ(formatted.refusal(), "General failure");
  faulty_->ClearFaults();
  Storage& files = storage();
  EXPECT_EQ(volume_->serial, 0x1234u);
  EXPECT_TRUE(files.Stat("FILE.TXT"));
}

}  // namespace
}  // namespace platform::dos

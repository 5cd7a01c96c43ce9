// SPDX-License-Identifier: MIT
#include "platform/block/floppy_drive_device.h"

#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

#include "platform/block/image_file_device.h"
#include "platform/fat/diskette_kind.h"
#include "platform/fat/fat_volume.h"
#include "platform/fat/format.h"
#include "tests/platform/block/loop_device.h"
#include "tests/platform/fat/peers.h"
#include "tests/support/host_files.h"

namespace platform::block {
namespace {

using fat::testing::FsckReport;
using fat::testing::RunPeer;
using platform::testing::TempFolder;
using testing::LoopDevice;

TEST(FloppyDriveTest, ErrnosBecomeTheDrivesFaults) {
  const std::pair<int, Fault> cases[] = {
      {ENOMEDIUM, Fault::kNotReady}, {ENXIO, Fault::kNotReady},
      {EROFS, Fault::kWriteProtect}, {EACCES, Fault::kWriteProtect},
      {EIO, Fault::kGeneralFailure}, {ENOSPC, Fault::kGeneralFailure},
  };
  for (const auto& [error, fault] : cases) EXPECT_EQ(FaultOfErrno(error), fault) << error;
}

// Formats the drive as 1.44M, writes a file over several tracks through the volume, and checks
// the image with the field's tools.
void WriteThroughTheDrive(BlockDevice& drive, const std::filesystem::path& image) {
  const std::string text(40000, 'q');
  fat::Format(drive, {&fat::KindOf(fat::DisketteType::k1440K), "DRIVE", 1, {}});
  fat::FatVolume volume(drive);
  const fat::Entry entry = volume.Create("FILE.TXT", 0, {}, false);
  volume.Write(entry.ref, 0, {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
  volume.Flush();
  EXPECT_EQ(FsckReport(image.string()), "");
  EXPECT_EQ(RunPeer("mtype -i '" + image.string() + "' ::FILE.TXT").output, text);
}

TEST(FloppyDriveTest, TheDrivesCodeWorksOnAPlainFileOfADiskettesSize) {
  SKIP_WITHOUT_PEERS();
  TempFolder folder;
  CreateImageFile(folder.path() / "a.img", 2880);
  OpenedDrive opened = OpenFloppyDriveOnFile(folder.path() / "a.img", fat::SectorsPerTrackOfSize);
  ASSERT_TRUE(opened) << opened.refusal();
  EXPECT_EQ((*opened)->Probe(), Fault::kNone);
  EXPECT_EQ((*opened)->SectorCount(), 2880u);
  EXPECT_EQ((*opened)->SectorsPerTrack(), 18);
  EXPECT_FALSE((*opened)->Slow());
  WriteThroughTheDrive(**opened, folder.path() / "a.img");
}

// A transfer that reaches past the diskette's last sector moves nothing: a drive on a file
// never grows it.
TEST(FloppyDriveTest, ATransferPastTheMediumsEndIsAGeneralFailure) {
  TempFolder folder;
  CreateImageFile(folder.path() / "a.img", 2880);
  OpenedDrive opened = OpenFloppyDriveOnFile(folder.path() / "a.img", fat::SectorsPerTrackOfSize);
  ASSERT_TRUE(opened) << opened.refusal();
  BlockDevice& drive = **opened;
  ASSERT_EQ(drive.Probe(), Fault::kNone);
  const std::vector<std::uint8_t> written(2 * kSectorBytes, 0x5A);
  std::vector<std::uint8_t> read(2 * kSectorBytes);
  const std::uint32_t firsts[] = {2880, 2879};  // after the end, across it
  for (const std::uint32_t first : firsts) {
    EXPECT_EQ(drive.Write(first, written), Fault::kGeneralFailure) << first;
    EXPECT_EQ(drive.Read(first, read), Fault::kGeneralFailure) << first;
  }
  EXPECT_EQ(std::filesystem::file_size(folder.path() / "a.img"), 2880u * kSectorBytes);
  EXPECT_EQ(drive.Read(2878, read), Fault::kNone);
  EXPECT_EQ(read, std::vector<std::uint8_t>(2 * kSectorBytes, 0));
}

TEST(FloppyDriveTest, ADriveLeftAloneHasItsBootSectorLookedAtForASwappedDiskette) {
  TempFolder folder;
  const std::filesystem::path image = folder.path() / "a.img";
  CreateImageFile(image, 1440);
  OpenedDrive opened = OpenFloppyDriveOnFile(image, fat::SectorsPerTrackOfSize);
  ASSERT_TRUE(opened) << opened.refusal();
  FloppyDriveDevice& drive = **opened;
  drive.SetRecheckAfter(std::chrono::hours(1));
  ASSERT_EQ(drive.Probe(), Fault::kNone);
  const std::uint64_t first = drive.Generation();
  // Our own write of the boot sector is no other diskette.
  std::vector<std::uint8_t> sector(kSectorBytes, 0x11);
  ASSERT_EQ(drive.Write(0, sector), Fault::kNone);
  const auto swap = [&](char byte) {
    std::fstream file(image, std::ios::in | std::ios::out | std::ios::binary);
    file.put(byte);
  };
  swap('a');
  EXPECT_EQ(drive.Probe(), Fault::kNone);
  EXPECT_EQ(drive.Generation(), first);  // not left alone long enough
  drive.SetRecheckAfter({});
  EXPECT_EQ(drive.Probe(), Fault::kNone);
  const std::uint64_t second = drive.Generation();
  EXPECT_NE(second, first);
  EXPECT_EQ(drive.Probe(), Fault::kNone);
  EXPECT_EQ(drive.Generation(), second);
}

TEST(FloppyDriveTest, RefusesWhatIsNoFloppyDriveBeforeTouchingIt) {
  TempFolder folder;
  CreateImageFile(folder.path() / "odd.img", 1000);
  const OpenedDrive odd =
      OpenFloppyDriveOnFile(folder.path() / "odd.img", fat::SectorsPerTrackOfSize);
  EXPECT_FALSE(odd);
  EXPECT_NE(odd.refusal().find("no diskette's size"), std::string::npos) << odd.refusal();

  const OpenedDrive plain = OpenFloppyDrive(folder.path() / "odd.img", fat::SectorsPerTrackOfSize);
  EXPECT_FALSE(plain);
  EXPECT_NE(plain.refusal().find("is not a block device"), std::string::npos) << plain.refusal();

  const OpenedDrive missing = OpenFloppyDrive(folder.path() / "none", fat::SectorsPerTrackOfSize);
  EXPECT_FALSE(missing);
  EXPECT_NE(missing.refusal().find("No such file"), std::string::npos) << missing.refusal();
}

// The first fixed disk of the machine, when the test may see one.
std::filesystem::path FixedDisk() {
  for (const auto& entry : std::filesystem::directory_iterator("/sys/block")) {
    const std::string name = entry.path().filename();
    if (name.starts_with("loop") || name.starts_with("ram") || name.starts_with("zram")) continue;
    std::ifstream removable(entry.path() / "removable");
    std::string value;
    removable >> value;
    if (value == "0" && std::filesystem::exists("/dev/" + name)) return "/dev/" + name;
  }
  return {};
}

TEST(FloppyDriveTest, RefusesADiskThatIsNotRemovable) {
  const std::filesystem::path disk = FixedDisk();
  if (disk.empty()) GTEST_SKIP() << "no fixed disk is visible here";
  const OpenedDrive opened = OpenFloppyDrive(disk, fat::SectorsPerTrackOfSize);
  EXPECT_FALSE(opened);
  EXPECT_NE(opened.refusal().find("is not a removable drive"), std::string::npos)
      << opened.refusal();
}

TEST(FloppyDriveTest, ALoopDeviceStandsInForAFloppyDrive) {
  SKIP_WITHOUT_PEERS();
  TempFolder folder;
  CreateImageFile(folder.path() / "a.img", 2880);
  LoopDevice loop(folder.path() / "a.img", false);
  SKIP_WITHOUT_LOOP(loop);
  OpenedDrive opened = OpenFloppyDrive(loop.path(), fat::SectorsPerTrackOfSize);
  ASSERT_TRUE(opened) << opened.refusal();
  EXPECT_FALSE((*opened)->ReadOnly());
  // Opened exclusively: nobody else (a desktop mounting it) gets it meanwhile.
  EXPECT_LT(open(loop.path().c_str(), O_RDONLY | O_EXCL), 0);
  EXPECT_EQ(errno, EBUSY);
  WriteThroughTheDrive(**opened, folder.path() / "a.img");
}

TEST(FloppyDriveTest, RefusesADeviceInUseOrOfTheWrongSize) {
  TempFolder folder;
  CreateImageFile(folder.path() / "a.img", 2880);
  CreateImageFile(folder.path() / "odd.img", 3000);
  LoopDevice loop(folder.path() / "a.img", false);
  LoopDevice odd(folder.path() / "odd.img", false);
  SKIP_WITHOUT_LOOP(loop);
  SKIP_WITHOUT_LOOP(odd);
  const int holder = open(loop.path().c_str(), O_RDONLY | O_EXCL);  // as a mount holds it
  ASSERT_GE(holder, 0);
  const OpenedDrive busy = OpenFloppyDrive(loop.path(), fat::SectorsPerTrackOfSize);
  close(holder);
  EXPECT_FALSE(busy);
  EXPECT_NE(busy.refusal().find("is in use"), std::string::npos) << busy.refusal();

  const OpenedDrive wrong = OpenFloppyDrive(odd.path(), fat::SectorsPerTrackOfSize);
  EXPECT_FALSE(wrong);
  EXPECT_NE(wrong.refusal().find("no diskette's size"), std::string::npos) << wrong.refusal();
}

TEST(FloppyDriveTest, AReadOnlyDeviceIsAWriteProtectedDiskette) {
  TempFolder folder;
  CreateImageFile(folder.path() / "a.img", 1440);
  LoopDevice loop(folder.path() / "a.img", true);
  SKIP_WITHOUT_LOOP(loop);
  OpenedDrive opened = OpenFloppyDrive(loop.path(), fat::SectorsPerTrackOfSize);
  ASSERT_TRUE(opened) << opened.refusal();
  EXPECT_TRUE((*opened)->ReadOnly());
  std::vector<std::uint8_t> sector(kSectorBytes);
  EXPECT_EQ((*opened)->Read(0, sector), Fault::kNone);
  EXPECT_EQ((*opened)->Write(0, sector), Fault::kWriteProtect);
  EXPECT_EQ((*opened)->SectorCount(), 1440u);
  EXPECT_EQ((*opened)->SectorsPerTrack(), 9);
}

}  // namespace
}  // namespace platform::block

// SPDX-License-Identifier: MIT
#include "platform/block/image_file_device.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <vector>

#include "platform/block/image_lock.h"
#include "tests/platform/block/image_holder.h"
#include "tests/platform/block/small_file_system.h"
#include "tests/support/host_files.h"

namespace platform::block {
namespace {

using platform::testing::ReadHostFile;
using platform::testing::TempFolder;

std::vector<std::uint8_t> Sectors(std::uint32_t count, std::uint8_t fill) {
  return std::vector<std::uint8_t>(count * kSectorBytes, fill);
}

void Overwrite(const std::filesystem::path& file, std::size_t offset, char byte) {
  std::fstream out(file, std::ios::in | std::ios::out | std::ios::binary);
  out.seekp(static_cast<std::streamoff>(offset));
  out.put(byte);
}

TEST(ImageFileDeviceTest, AMissingFileIsADriveWithoutMedium) {
  TempFolder folder;
  ImageFileDevice device(folder.path() / "a.img");
  std::vector<std::uint8_t> sector(kSectorBytes);
  EXPECT_EQ(device.Probe(), Fault::kNotReady);
  EXPECT_EQ(device.Read(0, sector), Fault::kNotReady);
  EXPECT_EQ(device.SectorCount(), 0u);
  const std::uint64_t empty = device.Generation();

  ASSERT_TRUE(CreateImageFile(folder.path() / "a.img", 720));
  EXPECT_EQ(device.Probe(), Fault::kNone);
  EXPECT_EQ(device.SectorCount(), 720u);
  EXPECT_NE(device.Generation(), empty);
  std::filesystem::remove(folder.path() / "a.img");
  EXPECT_EQ(device.Probe(), Fault::kNotReady);
}

TEST(ImageFileDeviceTest, ReadsAndWritesSectorsWithinTheImage) {
  TempFolder folder;
  CreateImageFile(folder.path() / "a.img", 720);
  ImageFileDevice device(folder.path() / "a.img");
  ASSERT_EQ(device.Probe(), Fault::kNone);
  EXPECT_EQ(device.Write(10, Sectors(3, 0xAB)), Fault::kNone);
  std::vector<std::uint8_t> back(4 * kSectorBytes);
  EXPECT_EQ(device.Read(9, back), Fault::kNone);
  EXPECT_EQ(std::vector(back.begin(), back.begin() + kSectorBytes), Sectors(1, 0));
  EXPECT_EQ(std::vector(back.begin() + kSectorBytes, back.end()), Sectors(3, 0xAB));
  EXPECT_EQ(device.Flush(), Fault::kNone);
  // Nothing past the end: the image never grows.
  EXPECT_EQ(device.Write(719, Sectors(2, 1)), Fault::kGeneralFailure);
  EXPECT_EQ(device.Read(720, back), Fault::kGeneralFailure);
  EXPECT_EQ(std::filesystem::file_size(folder.path() / "a.img"), 720u * kSectorBytes);
}

TEST(ImageFileDeviceTest, AChangeByAnotherProgramOrAnotherFileIsANewMedium) {
  TempFolder folder;
  const std::filesystem::path file = folder.path() / "a.img";
  CreateImageFile(file, 720);
  ImageFileDevice device(file);
  ASSERT_EQ(device.Probe(), Fault::kNone);
  std::uint64_t generation = device.Generation();
  // Our own writes are no change.
  device.Write(0, Sectors(1, 7));
  EXPECT_EQ(device.Probe(), Fault::kNone);
  EXPECT_EQ(device.Generation(), generation);

  // Another program writing to it (its time moves on, even within the same tick).
  Overwrite(file, 5, 'x');
  std::filesystem::last_write_time(
      file, std::filesystem::last_write_time(file) + std::chrono::seconds(1));
  EXPECT_EQ(device.Probe(), Fault::kNone);
  EXPECT_NE(device.Generation(), generation);
  generation = device.Generation();

  // Another file put in its place: its sectors are read from then on.
  CreateImageFile(folder.path() / "b.img", 1440);
  Overwrite(folder.path() / "b.img", 0, 'b');
  std::filesystem::rename(folder.path() / "b.img", file);
  EXPECT_EQ(device.Probe(), Fault::kNone);
  EXPECT_NE(device.Generation(), generation);
  EXPECT_EQ(device.SectorCount(), 1440u);
  std::vector<std::uint8_t> sector(kSectorBytes);
  device.Read(0, sector);
  EXPECT_EQ(sector[0], 'b');
}

// The permission bits are the diskette's tab, for root as for anyone: a file whose bits allow
// no write takes none, though root could open it for writing, and the tab moved while the
// diskette is in the drive is seen at the next look without the medium counting as changed.
TEST(ImageFileDeviceTest, AFileWhoseBitsAllowNoWriteIsWriteProtected) {
  namespace fs = std::filesystem;
  TempFolder folder;
  const fs::path file = folder.path() / "a.img";
  ASSERT_TRUE(CreateImageFile(file, 720));
  ImageFileDevice device(file);
  ASSERT_EQ(device.Probe(), Fault::kNone);
  EXPECT_FALSE(device.ReadOnly());
  const std::uint64_t generation = device.Generation();

  fs::permissions(file, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  EXPECT_TRUE(WriteProtected(file));
  EXPECT_EQ(device.Probe(), Fault::kNone);
  EXPECT_TRUE(device.ReadOnly());
  EXPECT_EQ(device.Write(0, Sectors(1, 1)), Fault::kWriteProtect);
  EXPECT_EQ(device.Generation(), generation);
  ImageFileDevice fresh(file);
  ASSERT_EQ(fresh.Probe(), Fault::kNone);
  EXPECT_EQ(fresh.Write(0, Sectors(1, 1)), Fault::kWriteProtect);
  EXPECT_FALSE(CreateImageFile(file, 1440));
  EXPECT_EQ(ReadHostFile(file), std::string(720u * kSectorBytes, '\0'));

  fs::permissions(file, fs::perms::owner_write, fs::perm_options::add);
  EXPECT_EQ(device.Probe(), Fault::kNone);
  EXPECT_FALSE(device.ReadOnly());
  EXPECT_EQ(device.Write(0, Sectors(1, 1)), Fault::kNone);
  EXPECT_EQ(device.Generation(), generation);
}

// An image is made where its name leads: through a link, keeping the bits of a file that was
// there, and with its space taken on the host (no holes left for a later write to find full).
TEST(ImageFileDeviceTest, AMadeImageKeepsItsLinkAndBitsAndHasItsSpace) {
  namespace fs = std::filesystem;
  TempFolder folder;
  const fs::path target = folder.path() / "target.img";
  const fs::path link = folder.path() / "a.img";
  ASSERT_TRUE(CreateImageFile(target, 720));
  fs::permissions(target, fs::perms::owner_all | fs::perms::group_write);
  fs::create_symlink(target, link);
  ASSERT_TRUE(CreateImageFile(link, 1440));
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(fs::file_size(target), 1440u * kSectorBytes);
  EXPECT_EQ(fs::status(target).permissions(), fs::perms::owner_all | fs::perms::group_write);
  struct stat made;
  ASSERT_EQ(stat(target.c_str(), &made), 0);
  EXPECT_GE(made.st_blocks * 512, made.st_size);
}

// A sparse image on a host file system with room for less than the image: the image takes the
// room there is when it goes into the drive, and a write the host cannot store is a write
// fault of the medium, never a general failure or an empty drive; an image given all its room
// has no holes left.
TEST(ImageFileDeviceTest, AFullHostFileSystemIsAWriteFault) {
  namespace fs = std::filesystem;
  TempFolder folder;
  struct Case {
    int room_kilobytes;
    Fault write;
  };
  for (const Case c : {Case{64, Fault::kWriteFault}, Case{1024, Fault::kNone}}) {
    const fs::path small = folder.path() / std::to_string(c.room_kilobytes);
    testing::SmallFileSystem host(small, c.room_kilobytes);
    SKIP_WITHOUT_SMALL_FILE_SYSTEM(host);
    const fs::path file = small / "a.img";
    { std::ofstream(file, std::ios::binary); }
    fs::resize_file(file, 720u * kSectorBytes);  // all holes, as an older image may be
    ImageFileDevice device(file);
    ASSERT_EQ(device.Probe(), Fault::kNone);
    EXPECT_EQ(device.Write(100, Sectors(200, 0x5A)), c.write) << c.room_kilobytes;
    if (c.write == Fault::kNone) {
      struct stat now;
      ASSERT_EQ(stat(file.c_str(), &now), 0);
      EXPECT_GE(now.st_blocks * 512, now.st_size) << "holes left";
      EXPECT_EQ(device.Flush(), Fault::kNone);
    }
  }
}

// A drive holds its image's lock while the image is in it, as an emulator's drive does: no other
// process takes a lock on it then, while every opener in this process shares the one lock; a
// write-protected image is held for reading, and an image let go of is free again.
TEST(ImageFileDeviceTest, ADriveHoldsItsImageAgainstOtherProcessesAlone) {
  namespace fs = std::filesystem;
  TempFolder folder;
  const fs::path file = folder.path() / "a.img";
  ASSERT_TRUE(CreateImageFile(file, 720));
  ImageFileDevice drive(file);
  ASSERT_EQ(drive.Probe(), Fault::kNone);
  EXPECT_FALSE(testing::ImageHolder(file, false).Locked());
  EXPECT_FALSE(testing::ImageHolder(file, true).Locked());

  ImageFileDevice box_writer(file);
  EXPECT_EQ(box_writer.Probe(), Fault::kNone) << "this process's own opens share the lock";
  EXPECT_EQ(box_writer.Write(0, Sectors(1, 3)), Fault::kNone);
  ImageFileDevice looker(file, ImageFileDevice::Use::kLook);
  EXPECT_EQ(looker.Probe(), Fault::kNone);
  EXPECT_EQ(looker.Write(0, Sectors(1, 3)), Fault::kWriteProtect) << "a look writes nothing";
  box_writer.Release();
  EXPECT_FALSE(testing::ImageHolder(file, true).Locked()) << "the drive still holds it";

  ASSERT_EQ(drive.Probe(), Fault::kNone);  // sees the box's write
  const std::uint64_t generation = drive.Generation();
  drive.Release();
  EXPECT_TRUE(testing::ImageHolder(file, true).Locked()) << "let go of";
  EXPECT_EQ(drive.Probe(), Fault::kNone);
  EXPECT_EQ(drive.Generation(), generation) << "unchanged while out: the same medium";
  EXPECT_FALSE(testing::ImageHolder(file, true).Locked());

  fs::permissions(file, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  ImageFileDevice protected_drive(folder.path() / "a.img");
  drive.Release();
  ASSERT_EQ(protected_drive.Probe(), Fault::kNone);
  EXPECT_TRUE(testing::ImageHolder(file, false).Locked()) << "a read lock for a protected one";
  EXPECT_FALSE(testing::ImageHolder(file, true).Locked());
}

// An image another process holds (an emulator, another machine) is not in this drive: the
// drive is not ready and says why, until the other lets go; a look at it is still allowed.
TEST(ImageFileDeviceTest, AnImageAnotherProcessHoldsIsInUse) {
  namespace fs = std::filesystem;
  TempFolder folder;
  const fs::path file = folder.path() / "a.img";
  ASSERT_TRUE(CreateImageFile(file, 720));
  ImageFileDevice drive(file);
  {
    testing::ImageHolder emulator(file, true);
    ASSERT_TRUE(emulator.Locked());
    EXPECT_EQ(drive.Probe(), Fault::kNotReady);
    EXPECT_TRUE(drive.InUse());
    const Outcome<std::shared_ptr<ImageLock>> lock = ImageLock::Take(file, false);
    ASSERT_FALSE(lock);
    EXPECT_NE(lock.refusal().find(kImageInUse), std::string::npos) << lock.refusal();
    ImageFileDevice looker(file, ImageFileDevice::Use::kLook);
    EXPECT_EQ(looker.Probe(), Fault::kNone);
  }
  EXPECT_EQ(drive.Probe(), Fault::kNone);
  EXPECT_FALSE(drive.InUse());
  EXPECT_EQ(drive.Write(0, Sectors(1, 9)), Fault::kNone);
}

}  // namespace
}  // namespace platform::block

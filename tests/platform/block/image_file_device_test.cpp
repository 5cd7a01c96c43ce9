// SPDX-License-Identifier: MIT
#include "platform/block/image_file_device.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <vector>

#include "tests/support/host_files.h"

namespace platform::block {
namespace {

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

TEST(ImageFileDeviceTest, AFileThatTakesNoWritesIsWriteProtected) {
  if (geteuid() == 0) GTEST_SKIP() << "root may write to any file";
  TempFolder folder;
  CreateImageFile(folder.path() / "a.img", 720);
  std::filesystem::permissions(folder.path() / "a.img", std::filesystem::perms::owner_read);
  ImageFileDevice device(folder.path() / "a.img");
  ASSERT_EQ(device.Probe(), Fault::kNone);
  EXPECT_TRUE(device.ReadOnly());
  EXPECT_EQ(device.Write(0, Sectors(1, 1)), Fault::kWriteProtect);
}

}  // namespace
}  // namespace platform::block

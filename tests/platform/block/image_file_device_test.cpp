// SPDX-License-Identifier: MIT
#include "platform/block/image_file_device.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <vector>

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

// What the device makes of an image file this process may read but not write: "" when it is a
// write-protected diskette.
std::string AsReadOnlyImage(const std::filesystem::path& file) {
  ImageFileDevice device(file);
  if (device.Probe() != Fault::kNone) return "not ready";
  if (!device.ReadOnly()) return "not read-only";
  if (device.Write(0, Sectors(1, 1)) != Fault::kWriteProtect) return "written to";
  return "";
}

// Root may write to any file: there the file is given to an unprivileged user, and a child
// process that has become that user opens it.
TEST(ImageFileDeviceTest, AFileThatTakesNoWritesIsWriteProtected) {
  TempFolder folder;
  const std::filesystem::path file = folder.path() / "a.img";
  CreateImageFile(file, 720);
  std::filesystem::permissions(file, std::filesystem::perms::owner_read);
  if (geteuid() != 0) {
    EXPECT_EQ(AsReadOnlyImage(file), "");
  } else {
    const passwd* user = getpwnam("nobody");
    if (user == nullptr || user->pw_uid == 0) GTEST_SKIP() << "no unprivileged user to become";
    ASSERT_EQ(chown(file.c_str(), user->pw_uid, user->pw_gid), 0);
    std::filesystem::permissions(folder.path(), std::filesystem::perms::others_exec,
                                 std::filesystem::perm_options::add);
    int words[2];
    ASSERT_EQ(pipe(words), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      close(words[0]);
      const std::string said =
          setgroups(0, nullptr) == 0 && setgid(user->pw_gid) == 0 && setuid(user->pw_uid) == 0
              ? AsReadOnlyImage(file)
              : "the user could not be taken";
      const ssize_t put = write(words[1], said.data(), said.size());
      _exit(put == static_cast<ssize_t>(said.size()) ? 0 : 1);
    }
    close(words[1]);
    std::string said;
    char buffer[256];
    for (ssize_t got; (got = read(words[0], buffer, sizeof buffer)) > 0;) said.append(buffer, got);
    close(words[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(said, "");
  }
  EXPECT_EQ(std::filesystem::file_size(file), 720u * kSectorBytes);
  EXPECT_EQ(ReadHostFile(file), std::string(720u * kSectorBytes, '\0'));
}

}  // namespace
}  // namespace platform::block

// SPDX-License-Identifier: MIT
// A folder drive that holds the machine's own folder and a drive's image: neither is seen,
// listed or written through it, but for another drive's folder inside them.
#include <gtest/gtest.h>

#include "platform/dos/host_dos.h"
#include "tests/support/error_of.h"
#include "tests/support/host_files.h"

namespace platform::dos {
namespace {

namespace fs = std::filesystem;
using testing::ReadHostFile;
using testing::WriteHostFile;
constexpr auto* ErrorOf = &testing::ErrorOf<DosError>;

// The drive's root D is shown, machine inside it is hidden, and machine/C inside that is shown
// again, so the tests cross the boundary in both directions.
class HiddenPlacesTest : public ::testing::Test {
 protected:
  HiddenPlacesTest() {
    WriteHostFile(d() / "data.txt", "data");
    WriteHostFile(d() / "disk.img", "image");
    WriteHostFile(d() / "machine" / "machine.lock", "lock");
    WriteHostFile(d() / "machine" / "C" / "quelmarc.dat", "control");
    // The link's own name lies outside the hidden places; only its target is inside one.
    fs::create_symlink(d() / "machine" / "machine.lock", d() / "lock.lnk");
    // Both lists are built from the canonical root, so a symbolic link in the temporary folder's
    // own path is already resolved in them.
    const fs::path root = fs::canonical(d());
    HiddenPlaces hidden({(root / "machine").string(), (root / "disk.img").string()},
                        {root.string(), (root / "machine" / "C").string()});
    std::map<char, std::unique_ptr<Drive>> drives;
    drives['D'] = MakeFolderDrive(d(), false, std::move(hidden));
    dos_ = MakeHostDos(std::move(drives), [] { return DateTime{2026, 12, 21, 10, 30, 0}; });
  }
  fs::path d() const { return temp_.path() / "D"; }
  std::vector<std::string> Names(std::string_view pattern) {
    std::vector<std::string> names;
    // Without kDirectory the search would leave out folders, and MACHINE and C could not be
    // checked.
    for (const DirEntry& entry : dos_->Find(pattern, attr::kDirectory)) names.push_back(entry.name);
    return names;
  }

  // Declared before dos_, so the services are destroyed before the folder they work on.
  testing::TempFolder temp_;
  std::unique_ptr<Dos> dos_;
};

TEST_F(HiddenPlacesTest, OnlyTheWayToADrivesFolderShows) {
  // MACHINE is listed because it leads to machine/C; disk.img and lock.lnk are not.
  EXPECT_EQ(Names("d:\\*.*"), (std::vector<std::string>{"DATA.TXT", "MACHINE"}));
  EXPECT_EQ(Names("d:\\machine\\*.*"), (std::vector<std::string>{"C"}));
  EXPECT_EQ(Names("d:\\machine\\c\\*.*"), (std::vector<std::string>{"QUELMARC.DAT"}));
  // Reading a hidden file fails as if it were missing, whereas the writes below get access denied.
  EXPECT_EQ(ErrorOf([&] { dos_->Open("d:\\machine\\machine.lock", Access::kRead); }),
            doserr::kFileNotFound);
}

TEST_F(HiddenPlacesTest, NothingWritesOverAHiddenPlace) {
  const std::vector<std::function<void()>> writes{
      [&] { dos_->Create("d:\\disk.img"); },
      [&] { dos_->Create("d:\\machine\\machine.lock"); },
      [&] { dos_->Create("d:\\lock.lnk"); },
      [&] { dos_->Rename("d:\\data.txt", "d:\\disk.img"); },
      [&] { dos_->MakeDirectory("d:\\machine\\A"); },
  };
  for (std::size_t i = 0; i < writes.size(); ++i)
    EXPECT_EQ(ErrorOf(writes[i]), doserr::kAccessDenied) << "write " << i;
  // The error code alone would not show a file emptied before the refusal, so the host's files are
  // read directly.
  EXPECT_EQ(ReadHostFile(d() / "disk.img"), "image");
  EXPECT_EQ(ReadHostFile(d() / "machine" / "machine.lock"), "lock");
  EXPECT_EQ(ReadHostFile(d() / "data.txt"), "data");
  EXPECT_FALSE(fs::exists(d() / "machine" / "A"));
}

}  // namespace
}  // namespace platform::dos

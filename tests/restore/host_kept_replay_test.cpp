// SPDX-License-Identifier: MIT
// What the host keeps beside a file's bytes, through a backup of the program and its restore:
// permission bits come back, times DOS cannot hold come back as near as the archive holds
// them, symbolic links come back as the same links, and a FIFO beside the files neither stops
// the backup nor goes into it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>

#include <fstream>

#include "tests/restore/restore_fixture.h"
#include "tests/support/host_files.h"

namespace {

namespace fs = std::filesystem;
using restoretest::kToRestore;

class HostKept : public restoretest::RestoreTest {
 protected:
  HostKept() { WriteControlFile("a:,ASK\r\nC:\\WORK\\*.*,WORK\r\n"); }

  // Backs C:\WORK up onto a new diskette, removes it and restores it whole.
  void BackUpAndRestore() {
    ASSERT_EQ(Replay("Enter Enter {new A M1 1.44M} {insert A M1} n Enter {snap backup} Enter Esc"),
              0)
        << errors.str();
    ASSERT_TRUE(Shows("backup", "Backup complete")) << Slurp(out() / "backup.txt");
    fs::remove_all(C("WORK"));
    ASSERT_EQ(
        Replay("{insert A M1} " + std::string(kToRestore) + "Enter Enter Enter {snap done} x Esc"),
        0)
        << errors.str();
    ASSERT_TRUE(Shows("done", "Restore complete")) << Slurp(out() / "done.txt");
  }

  static unsigned Mode(const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
  }
};

TEST_F(HostKept, PermissionBitsComeBack) {
  const std::pair<const char*, unsigned> files[] = {
      {"tool.sh", 0755}, {"frozen.txt", 0444}, {"secret.txt", 0600}, {"plain.txt", 0644}};
  for (const auto& [name, mode] : files) {
    Write(C(std::string("WORK/") + name), name);
    fs::permissions(C(std::string("WORK/") + name), static_cast<fs::perms>(mode));
  }
  BackUpAndRestore();
  for (const auto& [name, mode] : files)
    EXPECT_EQ(Mode(C(std::string("WORK/") + name)), mode) << name;
}

// What the archive does not keep comes back as plain files: a hard link's two names as two
// files, a sparse file with its zeros, no extended attribute; an empty folder comes back.
TEST_F(HostKept, HardLinksAndHolesComeBackAsPlainFilesAndEmptyFoldersAsThemselves) {
  Write(C("WORK/one.txt"), "shared");
  fs::create_hard_link(C("WORK/one.txt"), C("WORK/two.txt"));
  {
    std::ofstream sparse(C("WORK/sparse.bin"), std::ios::binary);
    sparse.seekp(1 << 20);
    sparse.put('x');
  }
  const bool tagged = ::setxattr(C("WORK/one.txt").c_str(), "user.quelm", "1", 1, 0) == 0;
  fs::create_directories(C("WORK/empty"));
  const std::string sparse = Slurp(C("WORK/sparse.bin"));
  BackUpAndRestore();
  for (const char* name : {"one.txt", "two.txt"}) {
    EXPECT_EQ(Slurp(C(std::string("WORK/") + name)), "shared") << name;
    EXPECT_EQ(fs::hard_link_count(C(std::string("WORK/") + name)), 1u) << name;
  }
  EXPECT_EQ(Slurp(C("WORK/sparse.bin")), sparse);
  struct stat info {};
  ASSERT_EQ(::stat(C("WORK/sparse.bin").c_str(), &info), 0);
  EXPECT_GE(info.st_blocks * 512, info.st_size) << "the zeros are written";
  if (tagged) {
    char value[4];
    EXPECT_LT(::getxattr(C("WORK/one.txt").c_str(), "user.quelm", value, sizeof value), 0);
  }
  EXPECT_TRUE(fs::is_directory(C("WORK/empty")));
}

TEST_F(HostKept, TimesOutsideTheArchivesRangeComeBackAsTheNearestItHolds) {
  constexpr std::int64_t kLatest = 0xFFFFFFFF;  // 2106-02-07
  const std::pair<const char*, std::int64_t> files[] = {
      {"y1960.txt", -315619200},  // 1960-01-01
      {"y2107.txt", 4323283200},  // 2107-01-01
      {"y2150.txt", 5680281600},  // 2150-01-01
      {"y2025.txt", 1765000001},  // an odd second, which DOS cannot show
  };
  const std::int64_t back[] = {0, kLatest, kLatest, 1765000001};
  for (const auto& [name, time] : files) Write(C(std::string("WORK/") + name), name, time);
  BackUpAndRestore();
  for (std::size_t i = 0; i < std::size(files); ++i)
    EXPECT_EQ(UnixTime(C(std::string("WORK/") + files[i].first)), back[i]) << files[i].first;
}

// The backup holds the archiver's screen, which names the FIFO, says it is incomplete, and the
// other files come back.
TEST_F(HostKept, AFifoIsLeftOutWithoutBeingOpened) {
  Write(C("WORK/data.txt"), "data");
  ASSERT_EQ(::mkfifo(C("WORK/pipe").c_str(), 0644), 0);
  ASSERT_EQ(Replay("Enter Enter {snap tool} x {new A M1 1.44M} {insert A M1} n Enter {snap backup} "
                   "Enter Esc"),
            0)
      << errors.str();
  EXPECT_TRUE(Shows("tool", "WORK\\pipe is a FIFO, socket or device: not archived"))
      << Slurp(out() / "tool.txt");
  EXPECT_TRUE(Shows("backup", "Backup incomplete")) << Slurp(out() / "backup.txt");
  EXPECT_TRUE(Shows("backup", "1 file not archived")) << Slurp(out() / "backup.txt");
  fs::remove(C("WORK/data.txt"));
  ASSERT_EQ(
      Replay("{insert A M1} " + std::string(kToRestore) + "Enter Enter Enter {snap done} x Esc"), 0)
      << errors.str();
  EXPECT_EQ(Slurp(C("WORK/data.txt")), "data");
  EXPECT_FALSE(fs::is_regular_file(C("WORK/pipe")));
}

// Every kind of link: into the drive, out of it, to nowhere, to a folder inside and to one
// outside. Each is archived as its text, never followed (the file outside is never read, the
// folder's files are archived once), and comes back as the same link beside the files.
TEST_F(HostKept, LinksComeBackAsTheSameLinks) {
  const platform::testing::TempFolder outside("outside");
  Write(outside.path() / "secret.txt", "never read through a link");
  Write(C("WORK/plain.txt"), "plain");
  Write(C("WORK/sub/in.txt"), "in");
  const std::pair<std::string, std::string> links[] = {
      {"inside", "plain.txt"},
      {"out", (outside.path() / "secret.txt").string()},
      {"dangling", "nowhere/at/all"},
      {"folder", "sub"},
      {"outfolder", outside.path().string()},
      {"sub/up", "../plain.txt"},
  };
  for (const auto& [name, target] : links) fs::create_symlink(target, C("WORK/" + name));
  BackUpAndRestore();
  for (const auto& [name, target] : links) {
    ASSERT_TRUE(fs::is_symlink(C("WORK/" + name))) << name;
    EXPECT_EQ(fs::read_symlink(C("WORK/" + name)), target) << name;
  }
  EXPECT_EQ(Slurp(C("WORK/plain.txt")), "plain");
  EXPECT_EQ(Slurp(C("WORK/sub/in.txt")), "in");
  std::size_t entries = 0;
  for (auto it = fs::recursive_directory_iterator(C("WORK")); it != fs::end(it); ++it) ++entries;
  EXPECT_EQ(entries, 3 + std::size(links)) << "the files, the folder and the links, no more";
}

// The restore's file list shows a link beside the files, and a link chosen alone comes back
// as the same link, with nothing else.
TEST_F(HostKept, ALinkChosenAloneComesBackAlone) {
  Write(C("WORK/plain.txt"), "plain");
  fs::create_symlink("plain.txt", C("WORK/inside"));
  ASSERT_EQ(Replay("Enter Enter {new A M1 1.44M} {insert A M1} n Enter {snap backup} Enter Esc"), 0)
      << errors.str();
  fs::remove_all(C("WORK"));
  ASSERT_EQ(Replay("{insert A M1} " + std::string(kToRestore) +
                   "Enter Enter i {snap list} Space {snap marked} Esc {snap done} Enter Esc"),
            0)
      << errors.str();
  EXPECT_NE(RowText("list", 8).find("INSIDE      "), std::string::npos) << RowText("list", 8);
  EXPECT_NE(RowText("list", 9).find("PLAIN.TXT   "), std::string::npos) << RowText("list", 9);
  EXPECT_NE(RowText("marked", 8).find(">INSIDE"), std::string::npos) << RowText("marked", 8);
  EXPECT_TRUE(Shows("done", "Restore complete")) << Slurp(out() / "done.txt");
  ASSERT_TRUE(fs::is_symlink(C("WORK/inside")));
  EXPECT_EQ(fs::read_symlink(C("WORK/inside")), "plain.txt");
  EXPECT_FALSE(fs::exists(fs::symlink_status(C("WORK/plain.txt"))));
}

// A link whose own name holds '|' cannot be told from its text in an LZH member: the tool's
// screen names it, the backup counts it, and its files come back.
TEST_F(HostKept, ALinkNoMemberCanKeepIsNamedAndCounted) {
  Write(C("WORK/data.txt"), "data");
  fs::create_symlink("data.txt", C("WORK/a|b"));
  ASSERT_EQ(Replay("Enter Enter {snap tool} x {new A M1 1.44M} {insert A M1} n Enter {snap backup} "
                   "Enter Esc"),
            0)
      << errors.str();
  EXPECT_TRUE(Shows("tool",
                    "WORK\\a|b is a link whose name holds '|', which no LZH header keeps: "
                    "not archived"))
      << Slurp(out() / "tool.txt");
  EXPECT_TRUE(Shows("backup", "Backup incomplete")) << Slurp(out() / "backup.txt");
  EXPECT_TRUE(Shows("backup", "1 file not archived")) << Slurp(out() / "backup.txt");
}

}  // namespace

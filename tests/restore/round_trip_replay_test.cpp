// SPDX-License-Identifier: MIT
// Backups made by the program itself, restored by it: whole and file by file, from sliced and
// whole archives on 360 KB, 720 KB and 1.44 MB diskettes, kept as images and as folders, back to
// the drives the archives came from, with the same bytes and times; and from images that mtools
// wrote anew.
#include <gtest/gtest.h>

#include <map>

#include "tests/platform/diskette/peer_tools.h"
#include "tests/restore/restore_fixture.h"

namespace {

namespace fs = std::filesystem;
using restoretest::kToRestore;

struct Stored {
  std::string bytes;
  std::int64_t time;
  friend bool operator==(const Stored&, const Stored&) = default;
};
using Tree = std::map<std::string, Stored>;

struct Medium {
  const char* type;   // as the key script names it
  std::size_t big;    // a file larger than one diskette of the type
  const char* store;  // how the box keeps its diskettes: "images" or "folders"
};

class RoundTrip : public restoretest::RestoreTest, public ::testing::WithParamInterface<Medium> {
 protected:
  RoundTrip() {
    environment["QUELM_DISKETTES"] = GetParam().store;
    WriteControlFile("a:,ASK\r\nC:\\WORK\\*.*,WORK\r\nD:\\MAIL\\*.*,MAIL\r\n");
    Write(C("WORK/big.bin"), Noise(GetParam().big), 1765000000);
    Write(C("WORK/A very long file name.text"), "long\r\n", 1765100000);
    Write(C("WORK/\xC3\x9Cn\xC3\xAF"
            "c\xC3\xB6"
            "d\xC3\xA9 \xC3\xB1"
            "ame.txt"),
          "accents", 1765200000);
    Write(C("WORK/empty.txt"), "", 1765300000);
    Write(C("WORK/x.txt"), "top x", 1765400000);
    Write(C("WORK/sub dir/deeper/x.txt"), "deep x", 1765500000);
    Write(C("WORK/sub dir/deeper/empty too.txt"), "", 1765600000);
    Write(D("MAIL/inbox.txt"), "mail\r\n", 1765700000);
    work = Snapshot(C("WORK"));
    mail = Snapshot(D("MAIL"));
    EXPECT_EQ(work.size(), 9u) << "seven files in two folders";
  }

  static Tree Snapshot(const fs::path& root) {
    Tree tree;
    if (!fs::exists(root)) return tree;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
      const std::string name = fs::relative(entry.path(), root).string();
      tree[name] = entry.is_directory() ? Stored{"<folder>", 0}
                                        : Stored{Slurp(entry.path()), UnixTime(entry.path())};
    }
    return tree;
  }
  void RemoveTrees() {
    fs::remove_all(C("WORK"));
    fs::remove_all(D("MAIL"));
  }
  void ExpectTreesBack(const char* how) {
    EXPECT_TRUE(Snapshot(C("WORK")) == work) << how;
    EXPECT_TRUE(Snapshot(D("MAIL")) == mail) << how;
    std::vector<std::string> root;
    for (const auto& entry : fs::directory_iterator(C())) root.push_back(entry.path().filename());
    std::sort(root.begin(), root.end());
    EXPECT_EQ(root, (std::vector<std::string>{"WORK", "quelmarc.dat"}))
        << how << ": no work directory or work file left on C:";
    EXPECT_FALSE(Holds(D(), "tmp$$$")) << how;
  }

  // Backup of both archives over two new diskettes M1 and M2: the work archive is cut over
  // both, the mail archive whole on the second.
  void BackUp() {
    const std::string type = GetParam().type;
    ASSERT_EQ(Replay("Enter Enter {new A M1 " + type + "} {new A M2 " + type + "} " +
                     "{insert A M1} n Enter {insert A M2} n Enter {insert A M1} Space " +
                     "{insert A M2} Space {snap backup} Enter Esc"),
              0)
        << errors.str();
    ASSERT_TRUE(Shows("backup", "Backup complete"));
    ASSERT_TRUE(Diskette("M1").Exists("WORK1221.L01"));
    ASSERT_TRUE(Diskette("M2").Exists("WORK1221.L02"));
    ASSERT_TRUE(Diskette("M2").Exists("MAIL1221.LZH"));
  }

  Tree work, mail;
};

TEST_P(RoundTrip, WholeBackupsComeBackAsTheyWere) {
  BackUp();
  RemoveTrees();
  ASSERT_EQ(Replay("{insert A M1} " + std::string(kToRestore) + "Enter Enter Enter " +
                   "{insert A M2} x {snap done} x " + "{insert A M2} " + kToRestore +
                   "Enter Enter Enter {snap mail} x Esc"),
            0)
      << errors.str();
  EXPECT_TRUE(Shows("done", "Restore complete, press any key"));
  EXPECT_EQ(CommandsFrom("D:").front(), "D:") << "the mail archive went to D:";
  ExpectTreesBack("whole");
}

TEST_P(RoundTrip, FileByFileRestoresComeBackAsTheyWere) {
  BackUp();
  RemoveTrees();
  const std::string mark_all = "Space Space Space Space Space Space Space ";  // seven files
  ASSERT_EQ(Replay("{insert A M1} " + std::string(kToRestore) + "Enter Enter i " +
                   "{insert A M2} x {snap list} " + mark_all + "Esc {snap done} x " +
                   "{insert A M2} " + kToRestore + "Enter Enter i Space Esc x Esc"),
            0)
      << errors.str();
  EXPECT_TRUE(Shows("done", "Restore complete, press any key"));
  int extracts = 0;
  for (const auto& line : Commands()) extracts += line.rfind("lha e /x c:\\tmp$$$\\", 0) == 0;
  EXPECT_EQ(extracts, 8) << "one extract per file";
  ExpectTreesBack("file by file");
}

// The backup's files taken off the machine's images by mcopy and put by mcopy onto images
// that mformat made, which join the box in their place: the machine restores from those.
class FromMtools : public RoundTrip {};

TEST_P(FromMtools, AWholeBackupComesBackFromImagesThatMtoolsWrote) {
  REQUIRE_PEER("mformat");
  BackUp();
  RemoveTrees();
  const auto sh = [](const std::string& command) {
    const auto ran = platform::testing::RunPeer(command);
    EXPECT_EQ(ran.status, 0) << command << ": " << ran.output;
  };
  const std::string format = std::string(GetParam().type) == "720K" ? "720" : "1440";
  for (const char* label : {"M1", "M2"}) {
    const fs::path image = *Box().ImageOf(label);
    const fs::path out = home / (std::string("out-") + label);
    const fs::path fresh = home / (std::string(label) + "X.img");
    fs::create_directories(out);
    sh("mcopy -s -m -n -i '" + image.string() + "' '::*' '" + out.string() + "'");
    fs::remove(image);
    sh("mformat -C -f " + format + " -v " + label + "X -i '" + fresh.string() + "' ::");
    sh("cd '" + out.string() + "' && mcopy -m -i '" + fresh.string() + "' * ::");
    Box().Import(fresh);
  }
  ASSERT_EQ(Replay("{insert A M1X} " + std::string(kToRestore) + "Enter Enter Enter " +
                   "{insert A M2X} x {snap done} x " + "{insert A M2X} " + kToRestore +
                   "Enter Enter Enter x Esc"),
            0)
      << errors.str();
  EXPECT_TRUE(Shows("done", "Restore complete, press any key"));
  ExpectTreesBack("from mtools' images");
}

std::string NameOf(const ::testing::TestParamInfo<Medium>& info) {
  std::string name = info.param.type;
  name.erase(std::remove(name.begin(), name.end(), '.'), name.end());
  return std::string(info.param.store) + name;
}

const Medium kImages[] = {{"720K", 800000, "images"}, {"1.44M", 1600000, "images"}};
const Medium kFolders[] = {{"360K", 500000, "folders"}, {"1.44M", 1600000, "folders"}};

INSTANTIATE_TEST_SUITE_P(Images, RoundTrip, ::testing::ValuesIn(kImages), NameOf);
INSTANTIATE_TEST_SUITE_P(Folders, RoundTrip, ::testing::ValuesIn(kFolders), NameOf);
INSTANTIATE_TEST_SUITE_P(Images, FromMtools, ::testing::ValuesIn(kImages), NameOf);

}  // namespace

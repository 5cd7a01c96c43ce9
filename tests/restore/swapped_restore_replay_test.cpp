// SPDX-License-Identifier: MIT
// A restore whose diskette is swapped for another backup's diskette at one chosen look at the
// drive, for every look the restore makes: the files that come back are one backup's, never a
// mix, and once the archive is open only the diskette it was opened on is read.
#include <gtest/gtest.h>

#include <map>

#include "tests/restore/restore_fixture.h"

namespace {

namespace fs = std::filesystem;
using platform::diskette::DisketteType;
using restoretest::kToRestore;

using Tree = std::map<std::string, std::string>;

class SwappedRestore : public restoretest::RestoreTest {
 protected:
  SwappedRestore() { WriteControlFile("a:,ASK\r\nC:\\DATA\\*.*,DATA\r\n"); }

  // Files of the same names and sizes, so that both archives have the very same layout;
  // `flip` gives every byte of the other backup other bits.
  void MakeTree(char flip) {
    fs::remove_all(C("DATA"));
    for (int i = 0; i < 6; ++i) {
      std::string bytes = Noise(3000 + 1000 * i);
      for (char& c : bytes) c = static_cast<char>(c ^ flip);
      Write(C("DATA/F" + std::to_string(i) + ".BIN"), bytes);
    }
  }
  Tree Restored() const {
    Tree tree;
    if (!fs::exists(C("DATA"))) return tree;
    for (const auto& entry : fs::directory_iterator(C("DATA")))
      tree[entry.path().filename().string()] = Slurp(entry.path());
    return tree;
  }
};

TEST_F(SwappedRestore, ASwapAtAnyLookNeverMixesInTheOtherDiskettesData) {
  NewDiskette("OTHER", DisketteType::k1440K);
  MakeTree(0x5a);
  WholeArchiveOn("OTHER", "DATA1221", "c:\\data\\*.*");
  const Tree other = Restored();
  MakeTree(0);
  WholeArchiveOn("MONDAY", "DATA1221", "c:\\data\\*.*");
  const Tree monday = Restored();
  ASSERT_EQ(monday.size(), 6u);

  int asked = 0;
  for (int look = 1;; ++look) {
    SCOPED_TRACE("swap at look " + std::to_string(look));
    fs::remove_all(C("DATA"));
    // The swap is armed at the key that starts the extraction; at the question, MONDAY goes
    // back in and the answer is Retry. The screen is taken at that question; a restore that
    // asked none is at its closing words by then.
    Replay("{insert A MONDAY} " + std::string(kToRestore) + "Enter Enter " + "{swap A OTHER " +
           std::to_string(look) + "} Enter " + "{insert A MONDAY} {snap tools} r Enter Esc");
    if (Count("swap A OTHER " + std::to_string(look)) == 0) break;
    const bool question = Shows("tools", "Insert diskette MONDAY in drive A");
    asked += question;
    const Tree back = Restored();
    if (question) {
      EXPECT_TRUE(back == monday) << "the archive's own diskette, put back, is read to the end";
      EXPECT_FALSE(Shows("tools", "Not ready"));
    } else {
      // Swapped before the archive was opened: that diskette's archive, whole.
      EXPECT_TRUE(back == monday || back == other) << "a mix of two backups";
    }
    if (HasFailure()) break;
  }
  EXPECT_GT(asked, 6) << "the reads of the archive were swapped at";
}

}  // namespace

// SPDX-License-Identifier: MIT
#include "platform/dos/kept_aliases.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/dos/dir_index.h"
#include "tests/support/host_files.h"

namespace platform::dos {
namespace {

namespace fs = std::filesystem;
using platform::testing::TempFolder;
using platform::testing::WriteHostFile;
using Shown = std::vector<std::string>;

// A drive's host folder and the machine's folder of kept aliases; each run of the machine reads
// the aliases afresh.
class KeptAliasesTest : public ::testing::Test {
 protected:
  KeptAliasesTest() { fs::create_directories(drive); }

  // "host=SHORT" of every entry of the folder `below` the drive's root, as a new run lists it.
  Shown NewRun(const std::string& below = "") {
    KeptAliases kept(machine, drive);
    return List(kept, below);
  }
  Shown List(KeptAliases& kept, const std::string& below) {
    const fs::path dir = drive / below;
    DirIndex index(ListHostFolder(::open(dir.c_str(), O_RDONLY | O_DIRECTORY), dir, {}), {},
                   kept.In(below));
    kept.Flush();
    Shown shown;
    for (const IndexEntry& entry : index.Entries())
      shown.push_back(entry.host + "=" + entry.short_name);
    return shown;
  }
  fs::path File() { return KeptAliases(machine, drive).file(); }

  TempFolder temp;
  const fs::path drive = temp.path() / "drive";
  const fs::path machine = temp.path() / "machine";
};

// Names that sort before a name with an alias come later: the alias stays with its entry in
// every run after, the new names take the next free numbers, and an entry gone frees its alias.
// Each folder keeps its own.
TEST_F(KeptAliasesTest, AnAliasStaysWithItsEntryAcrossRunsAndAGoneOneFreesIt) {
  fs::create_directories(drive / "My Documents");
  WriteHostFile(drive / "Long report.txt", "");
  WriteHostFile(drive / "sub/Long report.txt", "");
  WriteHostFile(drive / "sub/Long re 1.txt", "");
  EXPECT_EQ(NewRun(), (Shown{"Long report.txt=LONGRE~1.TXT", "My Documents=MYDOCU~1", "sub=SUB"}));
  EXPECT_EQ(NewRun("sub"), (Shown{"Long re 1.txt=LONGRE~1.TXT", "Long report.txt=LONGRE~2.TXT"}));

  fs::create_directories(drive / "My Docu 2020");
  WriteHostFile(drive / "Long re 1.txt", "");
  EXPECT_EQ(NewRun(), (Shown{"Long re 1.txt=LONGRE~2.TXT", "Long report.txt=LONGRE~1.TXT",
                             "My Docu 2020=MYDOCU~2", "My Documents=MYDOCU~1", "sub=SUB"}));

  fs::remove(drive / "My Documents");
  fs::create_directories(drive / "My Documentary");
  EXPECT_EQ(NewRun(), (Shown{"Long re 1.txt=LONGRE~2.TXT", "Long report.txt=LONGRE~1.TXT",
                             "My Docu 2020=MYDOCU~2", "My Documentary=MYDOCU~1", "sub=SUB"}));
  EXPECT_EQ(NewRun("sub"), (Shown{"Long re 1.txt=LONGRE~1.TXT", "Long report.txt=LONGRE~2.TXT"}));
}

// A kill in the middle of an append leaves a line cut short: the lines before it hold, and the
// next append starts a line of its own. Names of any bytes are kept as they are.
TEST_F(KeptAliasesTest, ALineCutShortLosesNoAliasBeforeItOrAfterIt) {
  const std::string odd = "Long name\t%one\n.txt";
  WriteHostFile(drive / odd, "");
  EXPECT_EQ(NewRun(), (Shown{odd + "=LONGNA~1.TXT"}));
  WriteHostFile(drive / "Long name 0.txt", "");
  EXPECT_EQ(NewRun(), (Shown{odd + "=LONGNA~1.TXT", "Long name 0.txt=LONGNA~2.TXT"}));
  fs::resize_file(File(), fs::file_size(File()) - 5);

  WriteHostFile(drive / "Long name 00.txt", "");
  EXPECT_EQ(NewRun(), (Shown{odd + "=LONGNA~1.TXT", "Long name 0.txt=LONGNA~2.TXT",
                             "Long name 00.txt=LONGNA~3.TXT"}))
      << "the record cut short is given the same again";
  WriteHostFile(drive / "Long name !.txt", "");
  EXPECT_EQ(NewRun(), (Shown{odd + "=LONGNA~1.TXT", "Long name !.txt=LONGNA~4.TXT",
                             "Long name 0.txt=LONGNA~2.TXT", "Long name 00.txt=LONGNA~3.TXT"}));
}

// A folder whose files came and went keeps a file of the few that are there.
TEST_F(KeptAliasesTest, TheFileIsWrittenAnewWhenMostOfItIsStale) {
  for (int i = 0; i < 1500; ++i)
    WriteHostFile(drive / ("Long name " + std::to_string(1000 + i) + ".txt"), "");
  ASSERT_EQ(NewRun().at(1), "Long name 1001.txt=LONGNA~2.TXT");
  for (int i = 0; i < 1500; ++i)
    if (i != 1) fs::remove(drive / ("Long name " + std::to_string(1000 + i) + ".txt"));
  const Shown left{"Long name 1001.txt=LONGNA~2.TXT"};
  EXPECT_EQ(NewRun(), left);
  const auto stale = fs::file_size(File());
  EXPECT_EQ(NewRun(), left);
  EXPECT_LT(fs::file_size(File()), stale / 100);
  EXPECT_EQ(NewRun(), left);
}

}  // namespace
}  // namespace platform::dos

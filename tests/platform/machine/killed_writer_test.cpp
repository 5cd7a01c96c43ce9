// SPDX-License-Identifier: MIT
// quelm-dos killed (SIGKILL) in the middle of a copy onto an image drive: the diskette keeps
// a sound file system, and the partial file stays marked in the journal until the machine
// sees that diskette again, which removes it.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>

#include <string>

#include "tests/platform/diskette/peer_tools.h"
#include "tests/platform/machine/dos_session.h"
#include "tests/support/host_files.h"

namespace platform {
namespace {

namespace fs = std::filesystem;
using testing::ReadHostFile;
using testing::RunPeer;
using testing::WriteHostFile;

class KilledWriterTest : public ::testing::Test {
 protected:
  KilledWriterTest() { ::setenv("QUELM_HOME", home().c_str(), 1); }
  ~KilledWriterTest() override {
    ::unsetenv("QUELM_HOME");
    ::unsetenv("QUELM_DRIVE_A");
  }

  fs::path home() const { return temp_.path() / "home"; }
  fs::path image() const { return temp_.path() / "a.img"; }
  std::string Image() const { return "'" + image().string() + "'"; }
  // quelm-dos /C LINE, with drive A: the image or, with `diskette` false, an empty drive.
  testing::Ran Dos(const std::string& line, bool diskette = true) {
    const fs::path a = diskette ? image() : temp_.path() / "absent.img";
    return RunPeer("QUELM_DRIVE_A='image:" + a.string() + "' " + QUELM_DOS_BINARY + " /C \"" +
                   line + "\" < /dev/null");
  }
  // The journal's lines that name the file.
  std::string MarksOf(const std::string& name) const {
    std::string marks;
    std::istringstream lines(ReadHostFile(home() / "temporaries"));
    for (std::string line; std::getline(lines, line);)
      if (line.find(name) != std::string::npos) marks += line + "\n";
    return marks;
  }
  std::string Listing() { return RunPeer("mdir -b -i " + Image() + " ::").output; }
  std::string Fsck() { return RunPeer("fsck.fat -n " + Image()).output; }

  testing::TempFolder temp_;
};

TEST_F(KilledWriterTest, APartialCopyIsRemovedWhenTheMachineSeesItsDisketteAgain) {
  REQUIRE_PEER("mformat");
  REQUIRE_PEER("fsck.fat");
  ASSERT_EQ(RunPeer("mformat -C -f 1440 -v DAILY -i " + Image() + " ::").status, 0);
  std::string data(300000, '\0');
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 7 % 251);
  WriteHostFile(home() / "C" / "big.bin", data);
  ::setenv("QUELM_DRIVE_A", ("image:" + image().string()).c_str(), 1);
  {
    // Writes past 200 KB of any file fail: the copy meets a write fault on the image in its
    // sixth block and waits at the question, its first blocks on the diskette.
    testing::DosSession session(200 * 1024);
    session.Await(">");
    session.Send("copy c:\\big.bin a:\n");
    session.Await("Abort, Retry, Fail?");
    EXPECT_EQ(session.Stop(SIGKILL), -1);
  }
  ASSERT_NE(Listing().find("BIG.BIN"), std::string::npos) << "the kill left the partial file";
  ASSERT_NE(MarksOf("BIG.BIN"), "");
  EXPECT_EQ(RunPeer("fsck.fat -n " + Image()).status, 0) << Fsck();

  // A run without that diskette in the drive leaves the file, and its mark.
  EXPECT_EQ(Dos("cd", false).status, 0);
  EXPECT_NE(Listing().find("BIG.BIN"), std::string::npos);
  EXPECT_NE(MarksOf("BIG.BIN"), "");

  // The next run with it removes the file, then the mark.
  EXPECT_EQ(Dos("cd").status, 0);
  EXPECT_EQ(Listing().find("BIG.BIN"), std::string::npos) << Listing();
  EXPECT_EQ(MarksOf("BIG.BIN"), "");
  EXPECT_EQ(RunPeer("fsck.fat -n " + Image()).status, 0) << Fsck();
}

}  // namespace
}  // namespace platform

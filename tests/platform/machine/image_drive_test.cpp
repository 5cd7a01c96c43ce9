// SPDX-License-Identifier: MIT
// One image file as drive A: and a real floppy drive's setting, through quelm-dos as a user
// runs it, with mtools and dosfstools as peers.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <sstream>

#include "tests/platform/block/loop_device.h"
#include "tests/platform/diskette/peer_tools.h"
#include "tests/platform/machine/dos_session.h"
#include "tests/support/host_files.h"

namespace platform {
namespace {

namespace fs = std::filesystem;
using testing::ReadHostFile;
using testing::RunPeer;
using testing::WriteHostFile;

class ImageDriveTest : public ::testing::Test {
 protected:
  // quelm-dos on this test's machine with drive A: set to `drive_a`, `input` on its stdin.
  testing::Ran Dos(const std::string& drive_a, const std::string& line,
                   const std::string& input = "") {
    WriteHostFile(temp_.path() / "stdin.txt", input);
    return RunPeer("QUELM_HOME='" + home().string() + "' QUELM_DRIVE_A='" + drive_a +
                   "' QUELM_CLOCK=2026-12-21T10:00:00 " + QUELM_DOS_BINARY + " /C \"" + line +
                   "\" < '" + (temp_.path() / "stdin.txt").string() + "'");
  }
  fs::path home() const { return temp_.path() / "home"; }
  fs::path image() const { return temp_.path() / "drive a.img"; }
  std::string Image() const { return "'" + image().string() + "'"; }
  static std::string Sample(std::size_t size) {
    std::string data(size, '\0');
    for (std::size_t i = 0; i < size; ++i) data[i] = static_cast<char>(i * 7 % 251);
    return data;
  }

  testing::TempFolder temp_;
};

TEST_F(ImageDriveTest, WhatCopyAndLhaWriteOnAnImageDriveMcopyReadsBackExactly) {
  REQUIRE_PEER("mformat");
  REQUIRE_PEER("lhasa");
  ASSERT_EQ(RunPeer("mformat -C -f 720 -v EMULATOR -i " + Image() + " ::").status, 0);
  const std::string data = Sample(300000);
  WriteHostFile(home() / "C" / "data.bin", data);
  const auto when = fs::file_time_type::clock::now() - std::chrono::hours(24 * 50);
  fs::last_write_time(home() / "C" / "data.bin", when);

  const auto copied = Dos("image:" + image().string(), "copy c:\\data.bin a:");
  EXPECT_NE(copied.output.find("1 file(s) copied"), std::string::npos) << copied.output;
  const auto packed = Dos("image:" + image().string(), "lha a a:\\arc.lzh c:\\data.bin");
  EXPECT_EQ(packed.status, 0) << packed.output;
  ASSERT_EQ(RunPeer("fsck.fat -n " + Image()).status, 0);

  const fs::path out = temp_.path() / "out";
  fs::create_directories(out);
  ASSERT_EQ(
      RunPeer("mcopy -m -n -i " + Image() + " ::DATA.BIN ::ARC.LZH '" + out.string() + "'").status,
      0);
  EXPECT_EQ(ReadHostFile(out / "DATA.BIN"), data);
  EXPECT_LE(std::chrono::abs(fs::last_write_time(out / "DATA.BIN") - when),
            std::chrono::seconds(2));
  const auto tested = RunPeer("cd '" + out.string() + "' && lhasa t ARC.LZH");
  EXPECT_EQ(tested.status, 0) << tested.output;
  EXPECT_NE(RunPeer("mdir -i " + Image() + " ::").output.find("EMULATOR"), std::string::npos);
}

// quelm-dos killed (SIGKILL) in the middle of a copy onto the image: the diskette keeps a sound
// file system, and the partial file stays marked in the journal until the machine sees that
// diskette again, which removes it, and then its mark.
TEST_F(ImageDriveTest, APartialCopyIsRemovedWhenTheMachineSeesItsDisketteAgain) {
  REQUIRE_PEER("mformat");
  REQUIRE_PEER("fsck.fat");
  ASSERT_EQ(RunPeer("mformat -C -f 1440 -v DAILY -i " + Image() + " ::").status, 0);
  WriteHostFile(home() / "C" / "big.bin", Sample(300000));
  const auto marks = [this] {
    std::string marks;
    std::istringstream lines(ReadHostFile(home() / "temporaries"));
    for (std::string line; std::getline(lines, line);)
      if (line.find("BIG.BIN") != std::string::npos) marks += line + "\n";
    return marks;
  };
  const auto listing = [this] { return RunPeer("mdir -b -i " + Image() + " ::").output; };
  const auto fsck = [this] { return RunPeer("fsck.fat -n " + Image()); };
  {
    ::setenv("QUELM_HOME", home().c_str(), 1);
    ::setenv("QUELM_DRIVE_A", ("image:" + image().string()).c_str(), 1);
    // Its writes past 200 KB of any file fail: the copy meets a write fault on the image in its
    // sixth block and waits at the question, its first blocks on the diskette.
    testing::DosSession session(200 * 1024);
    ::unsetenv("QUELM_HOME");
    ::unsetenv("QUELM_DRIVE_A");
    session.Await(">");
    session.Send("copy c:\\big.bin a:\n");
    session.Await("Abort, Retry, Fail?");
    EXPECT_EQ(session.Stop(SIGKILL), -1);
  }
  ASSERT_NE(listing().find("BIG.BIN"), std::string::npos) << "the kill left the partial file";
  ASSERT_NE(marks(), "");
  EXPECT_EQ(fsck().status, 0) << fsck().output;

  // A run without that diskette in the drive leaves the file, and its mark.
  EXPECT_EQ(Dos("image:" + (temp_.path() / "absent.img").string(), "cd").status, 0);
  EXPECT_NE(listing().find("BIG.BIN"), std::string::npos);
  EXPECT_NE(marks(), "");

  // The next run with it removes the file, then the mark.
  EXPECT_EQ(Dos("image:" + image().string(), "cd").status, 0);
  EXPECT_EQ(listing().find("BIG.BIN"), std::string::npos) << listing();
  EXPECT_EQ(marks(), "");
  EXPECT_EQ(fsck().status, 0) << fsck().output;
}

TEST_F(ImageDriveTest, AMissingImageIsNotReadyAndFormatWritesAFreshOne) {
  REQUIRE_PEER("minfo");
  WriteHostFile(home() / "C" / "quelmarc.dat", "a:,ASK\r\n");
  const auto missing = Dos("image:" + image().string(), "dir a:", "f");
  EXPECT_NE(missing.output.find("Not ready reading drive A"), std::string::npos) << missing.output;
  EXPECT_FALSE(fs::exists(image())) << "nothing is made of a missing image";

  // A blank file of a 720 KB diskette's size, no file system on it yet: "General failure",
  // and nothing is written to it.
  WriteHostFile(image(), std::string(737280, '\xF6'));
  const auto blank = Dos("image:" + image().string(), "copy c:\\quelmarc.dat a:", "f");
  EXPECT_NE(blank.output.find("General failure reading drive A"), std::string::npos)
      << blank.output;
  EXPECT_EQ(ReadHostFile(image()), std::string(737280, '\xF6'));
  const auto formatted = Dos("image:" + image().string(), "format a: /n:9 /t:80", "\rn");
  EXPECT_NE(formatted.output.find("730112 bytes available on disk"), std::string::npos)
      << formatted.output;
  EXPECT_EQ(RunPeer("fsck.fat -n " + Image()).status, 0);
  const auto info = RunPeer("minfo -i " + Image() + " ::");
  EXPECT_NE(info.output.find("cluster size: 2 sectors"), std::string::npos) << info.output;
  EXPECT_NE(info.output.find("media descriptor byte: 0xf9"), std::string::npos) << info.output;
}

// A diskette whose chains are damaged (here two files share their clusters, and a third's chain
// runs in a loop) reads as a bad medium: a read of a damaged file is a data error, never wrong
// bytes and success; any write is a general failure, and the image stays as it was.
TEST_F(ImageDriveTest, ADamagedDisketteReadsAsDamagedAndIsNeverWritten) {
  REQUIRE_PEER("mformat");
  ASSERT_EQ(RunPeer("mformat -C -f 720 -i " + Image() + " ::").status, 0);
  WriteHostFile(temp_.path() / "big.bin", std::string(5000, 'b'));
  WriteHostFile(temp_.path() / "keep.txt", "kept");
  ASSERT_EQ(RunPeer("mcopy -i " + Image() + " '" + (temp_.path() / "big.bin").string() + "' '" +
                    (temp_.path() / "keep.txt").string() + "' ::")
                .status,
            0);
  // BIG.BIN holds clusters 2-6: cluster 6 is led back to 2, in both FATs (bytes 9 and 10).
  std::string bytes = ReadHostFile(image());
  for (std::size_t fat : {512u, 512u + 3 * 512u}) {
    bytes[fat + 9] = 0x02;
    bytes[fat + 10] = static_cast<char>(bytes[fat + 10] & 0xF0);
  }
  WriteHostFile(image(), bytes);
  WriteHostFile(home() / "C" / "new.txt", "new");

  const auto read = Dos("image:" + image().string(), "copy a:\\big.bin c:\\big.bin", "f");
  EXPECT_NE(read.output.find("Data error reading drive A"), std::string::npos) << read.output;
  EXPECT_NE(read.output.find("Read fault error reading drive A"), std::string::npos) << read.output;
  EXPECT_EQ(read.output.find("1 file(s) copied"), std::string::npos) << read.output;
  const auto kept = Dos("image:" + image().string(), "type a:\\keep.txt");
  EXPECT_NE(kept.output.find("kept"), std::string::npos) << kept.output;
  for (const std::string line : {"copy c:\\new.txt a:", "del a:\\keep.txt", "md a:\\dir"}) {
    SCOPED_TRACE(line);
    const auto written = Dos("image:" + image().string(), line, "f");
    EXPECT_NE(written.output.find("General failure writing drive A"), std::string::npos)
        << written.output;
  }
  EXPECT_EQ(ReadHostFile(image()), bytes);
}

// A loop device over a 1.44 MB image stands in for a real floppy drive.
TEST_F(ImageDriveTest, AFloppyDriveDeviceIsDriveAOfTheMachine) {
  REQUIRE_PEER("mformat");
  ASSERT_EQ(RunPeer("mformat -C -f 1440 -v FLOPPY -i " + Image() + " ::").status, 0);
  block::testing::LoopDevice loop(image(), false);
  SKIP_WITHOUT_LOOP(loop);
  WriteHostFile(home() / "C" / "note.txt", "on the floppy");
  const auto copied = Dos("device:" + loop.path(), "copy c:\\note.txt a:");
  EXPECT_NE(copied.output.find("1 file(s) copied"), std::string::npos) << copied.output;
  const auto listed = Dos("device:" + loop.path(), "dir a:");
  EXPECT_NE(listed.output.find("Volume in drive A is FLOPPY"), std::string::npos) << listed.output;
  // Its writes are read back from the medium unless told otherwise; an image's are not.
  EXPECT_EQ(Dos("device:" + loop.path(), "verify").output, "VERIFY is on\r\n");
  EXPECT_EQ(Dos("image:" + image().string(), "verify").output, "VERIFY is off\r\n");
  ASSERT_EQ(RunPeer("fsck.fat -n " + Image()).status, 0);
  EXPECT_EQ(RunPeer("mtype -i " + Image() + " ::NOTE.TXT").output, "on the floppy");
}

TEST_F(ImageDriveTest, ADeviceThatIsNoFloppyDriveIsRefusedBeforeAnythingIsTouched) {
  const fs::path plain = temp_.path() / "disk.bin";
  WriteHostFile(plain, std::string(1474560, 'q'));
  for (const std::string& device :
       {plain.string(), std::string("/dev/null"), (temp_.path() / "no such device").string()}) {
    const auto refused = Dos("device:" + device, "dir a:");
    EXPECT_NE(refused.status, 0) << device;
    EXPECT_NE(refused.output.find("QUELM_DRIVE_A: "), std::string::npos)
        << device << ": " << refused.output;
    EXPECT_EQ(refused.output.find("Volume in drive"), std::string::npos) << device;
  }
  EXPECT_EQ(ReadHostFile(plain), std::string(1474560, 'q'));
}

}  // namespace
}  // namespace platform

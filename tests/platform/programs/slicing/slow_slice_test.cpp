// SPDX-License-Identifier: MIT
// slice onto a slow drive and splice from it show how far each piece has come, and end with
// the lines they always wrote; at a disk's speed they write only those.
#include "platform/programs/slicing/slicing.h"
#include "platform/shell/progress_line.h"
#include "platform/shell/streams.h"
#include "tests/platform/shell/slow_drive_fixture.h"

namespace platform::testing {
namespace {

class SlowSliceTest : public SlowDriveTest {
 protected:
  SlowSliceTest() : archive_(60000, 'z') { WriteHostFile(c() / "BIG.LZH", archive_); }

  // The program's console output.
  std::string Tool(shell::ProgramEntry program, std::string_view tail) {
    tty_.written.clear();
    shell::NulInput in;
    shell::ConsoleOutput out(tty_);
    shell::ProgramContext context{*dos_, tty_, in, out, calendar_, timer_, "tool", tail};
    EXPECT_EQ(program(context), 0) << tty_.written;
    return tty_.written;
  }

  static std::string Erased(const std::string& what, std::uint64_t total) {
    return "\r" + std::string(shell::ProgressLine::Text(what, total, total).size(), ' ') + "\r";
  }

  std::string archive_;
};

TEST_F(SlowSliceTest, SliceOntoASlowDriveShowsThePieceGrowingThenItsLine) {
  // The piece's header alone takes the drive more than a quarter of a second: its sector, the
  // FAT's and the directory entry's each wait for their turn under the head.
  EXPECT_EQ(Tool(programs::Slice, "big.lzh a:"),
            "\rWriting BIG.L01: 0 of 60,048 bytes"
            "\rWriting BIG.L01: 48 of 60,048 bytes"
            "\rWriting BIG.L01: 32,816 of 60,048 bytes"
            "\rWriting BIG.L01: 60,048 of 60,048 bytes" +
                Erased("Writing BIG.L01", 60048) +
                "Writing BIG.L01 to drive A:\r\n"
                "BIG.LZH sliced into 1 piece\r\n");
}

TEST_F(SlowSliceTest, SpliceFromASlowDriveShowsThePieceReadThenItsLine) {
  Tool(programs::Slice, "big.lzh a:");
  dos_->Delete("c:\\big.lzh");
  EXPECT_EQ(Tool(programs::Splice, "a:"),
            "\rReading BIG.L01: 0 of 60,000 bytes"
            "\rReading BIG.L01: 60,000 of 60,000 bytes" +
                Erased("Reading BIG.L01", 60000) +
                "Joined BIG.L01\r\n"
                "BIG.LZH joined\r\n");
  EXPECT_TRUE(ReadHostFile(c() / "BIG.LZH") == archive_);
}

TEST_F(SlowSliceTest, AtADisksSpeedSliceAndSpliceWriteOnlyTheirLines) {
  EXPECT_EQ(Tool(programs::Slice, "big.lzh b:"),
            "Writing BIG.L01 to drive B:\r\nBIG.LZH sliced into 1 piece\r\n");
  dos_->Delete("c:\\big.lzh");
  EXPECT_EQ(Tool(programs::Splice, "b:"), "Joined BIG.L01\r\nBIG.LZH joined\r\n");
}

}  // namespace
}  // namespace platform::testing

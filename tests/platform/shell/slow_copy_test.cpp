// SPDX-License-Identifier: MIT
// copy onto and from a slow drive shows how far it has come; at a disk's speed, or with its
// output elsewhere, it shows what it always did.
#include "tests/platform/shell/slow_drive_fixture.h"

namespace platform::testing {
namespace {

class SlowCopyTest : public SlowDriveTest {
 protected:
  SlowCopyTest() { WriteHostFile(c() / "big.bin", std::string(102400, 'b')); }
};

TEST_F(SlowCopyTest, OntoASlowDriveTheLineComesFourTimesASecondAndGoesBeforeTheCount) {
  Run("copy c:\\big.bin a:");
  // Each 32 KB block takes the slow drive more than a quarter of a second.
  const std::string erased = "\r" + std::string(41, ' ') + "\r";
  EXPECT_EQ(tty_.written,
            "\rCopying BIG.BIN: 0 of 102,400 bytes"
            "\rCopying BIG.BIN: 32,768 of 102,400 bytes"
            "\rCopying BIG.BIN: 65,536 of 102,400 bytes"
            "\rCopying BIG.BIN: 98,304 of 102,400 bytes"
            "\rCopying BIG.BIN: 102,400 of 102,400 bytes" +
                erased + "        1 file(s) copied\r\n");
  EXPECT_EQ(dos_->Stat("a:\\big.bin")->size, 102400u);
}

TEST_F(SlowCopyTest, ShowsProgressOnlyForASlowDriveWithItsOutputOnTheConsole) {
  Run("copy c:\\big.bin a:");
  struct Case {
    const char* line;
    bool shown;
  };
  const Case cases[] = {
      {"copy a:\\big.bin c:\\back.bin", true},
      {"copy c:\\big.bin b:", false},
      {"copy c:\\big.bin c:\\other.bin", false},
      {"copy c:\\big.bin a:\\two.bin > nul", false},
  };
  for (const Case& c : cases) {
    tty_.written.clear();
    Run(c.line);
    const std::string count = "        1 file(s) copied\r\n";
    if (c.shown) {
      EXPECT_EQ(tty_.written.rfind("\rCopying BIG.BIN: 0 of 102,400 bytes", 0), 0u) << c.line;
      EXPECT_EQ(tty_.written.substr(tty_.written.size() - count.size()), count) << c.line;
    } else {
      EXPECT_EQ(tty_.written,
                std::string_view(c.line).find("nul") == std::string_view::npos ? count : "")
          << c.line;
    }
  }
  EXPECT_TRUE(ReadHostFile(c() / "back.bin") == std::string(102400, 'b'));
}

}  // namespace
}  // namespace platform::testing

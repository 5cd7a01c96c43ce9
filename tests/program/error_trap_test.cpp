// SPDX-License-Identifier: MIT
#include "program/error_trap.h"

#include "platform/core/errors.h"
#include "platform/core/keys.h"
#include "tests/program/program_fixture.h"

namespace {

namespace keys = platform::keys;
using platform::RunTimeError;
namespace rterr = platform::rterr;
using program::TrapLocation;

// Any step of the program will do where the location plays no part.
constexpr TrapLocation kAnyStep = TrapLocation::kBackupCommand;

class ErrorTrapTest : public programtest::ProgramFixture {
 protected:
  ErrorTrapTest() : p(program()) {
    p.trap.Install(p);
    console.SetColor(0, 3);
  }
  // A step that fails with `code` the first `failures` times it runs.
  auto Failing(int code, int failures) {
    return [this, code, failures] {
      if (++runs <= failures) throw RunTimeError(code, "the test's step");
      return runs;
    };
  }

  program::Program& p;
  int runs = 0;
};

TEST_F(ErrorTrapTest, DiskFullRetriesTheStepOnAnyKeyButEsc) {
  keys = {"x"};
  EXPECT_EQ(p.trap.Run(kAnyStep, Failing(rterr::kDiskFull, 1)), 2);
  EXPECT_EQ(Text(0, 12, 24, 31), "Diskette full, insert next disk");
  EXPECT_EQ(Text(0, 14, 18, 45), "Press Esc to abort, any other key to continue");
}

TEST_F(ErrorTrapTest, DiskFullEscLeavesTheRoutineAndItsCallerGoesOn) {
  keys = {keys::kEsc};
  std::vector<std::string> done;
  p.state.AbortFlag = 0;
  auto routine = [&] {
    done.push_back("before");
    p.trap.Run(kAnyStep, Failing(rterr::kDiskFull, 5));
    done.push_back("after the step");
  };
  p.trap.Routine(routine);
  done.push_back("caller goes on");
  EXPECT_EQ(done, (std::vector<std::string>{"before", "caller goes on"}));
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(p.state.AbortFlag, 0);
  EXPECT_EQ(Text(0, 12, 24, 31), "Diskette full, insert next disk") << "the prompt stays";
  // The trap is armed again for the rest of the run.
  keys = {"y"};
  runs = 0;
  EXPECT_EQ(p.trap.Run(kAnyStep, Failing(rterr::kDiskNotReady, 1)), 2);
}

TEST_F(ErrorTrapTest, NotReadyEscRecordsTheAbortAndStillRetries) {
  keys = {keys::kEsc};
  EXPECT_EQ(p.trap.Run(kAnyStep, Failing(rterr::kDiskNotReady, 1)), 2);
  EXPECT_EQ(p.state.AbortFlag, 1);
  EXPECT_EQ(Text(0, 13, 17, 45), std::string(45, ' ')) << "prompt rows cleaned";
  EXPECT_EQ(Text(0, 15, 17, 45), std::string(45, ' '));
  EXPECT_EQ(At(0, 17, 19).ch, 196) << "separator restored";
  EXPECT_EQ(Text(0, 11, 35, 10), "working...");
  EXPECT_EQ(At(0, 11, 35).attr, platform::Attribute(16, 3)) << "blinking black on cyan";
  EXPECT_EQ(console.Foreground(), 0);
}

TEST_F(ErrorTrapTest, NotReadyPromptsAsOftenAsTheStepFails) {
  keys = {"a", "b", "c"};
  EXPECT_EQ(p.trap.Run(kAnyStep, Failing(rterr::kDiskNotReady, 3)), 4);
  EXPECT_EQ(p.state.AbortFlag, 0);
  EXPECT_TRUE(keys.empty());
  EXPECT_EQ(Count("key a") + Count("key b") + Count("key c"), 3);
}

TEST_F(ErrorTrapTest, DosErrorsReachTheTrapWithTheirRunTimeCode) {
  keys = {"k"};
  int tries = 0;
  p.trap.Run(kAnyStep, [&] {
    if (++tries == 1) throw platform::DosError(platform::doserr::kNotReady, "A:\\X");
  });
  EXPECT_EQ(tries, 2);
  EXPECT_EQ(Text(0, 11, 35, 10), "working...") << "the not-ready prompt came and went";
}

TEST_F(ErrorTrapTest, AnyOtherErrorShowsCodeAndLocationThenStopsAfterEnter) {
  console.Locate(3, 1);
  keys = {"o", "k", keys::kEnter};
  try {
    p.trap.Run(TrapLocation::kControlLookForFile, Failing(rterr::kFileNotFound, 1));
    FAIL() << "no stop";
  } catch (const program::ProgramStop& stop) {
    EXPECT_EQ(stop.code, 53);
    EXPECT_EQ(stop.location, 413);
    EXPECT_TRUE(stop.trapped);
    EXPECT_EQ(stop.Words(), "run-time error 53, File not found, at location 413: the test's step");
  }
  EXPECT_EQ(Text(0, 3, 1, 5), " 53  ");
  EXPECT_EQ(Text(0, 4, 1, 6), " 413  ");
  EXPECT_EQ(Text(0, 5, 1, 3), "ok ") << "the answer is echoed";
  EXPECT_EQ(runs, 1);
}

TEST_F(ErrorTrapTest, FailuresBeforeInstallingAreNotTrapped) {
  programtest::ProgramFixture::keys.clear();
  program::ErrorTrap fresh;
  try {
    fresh.Run(kAnyStep, Failing(rterr::kDiskNotReady, 1));
    FAIL() << "no stop";
  } catch (const program::ProgramStop& stop) {
    EXPECT_FALSE(stop.trapped);
    EXPECT_EQ(stop.code, 71);
  }
}

TEST_F(ErrorTrapTest, AFailureWhileTheTrapIsBusyIsNotTrapped) {
  // The prompt's key wait itself fails while the trap handles the first failure.
  device.SetKeySource([]() -> std::optional<std::string> {
    throw RunTimeError(rterr::kDeviceIoError, "keyboard");
  });
  try {
    p.trap.Run(kAnyStep, Failing(rterr::kDiskNotReady, 1));
    FAIL() << "no stop";
  } catch (const program::ProgramStop& stop) {
    EXPECT_FALSE(stop.trapped);
    EXPECT_EQ(stop.code, rterr::kDeviceIoError);
  }
  EXPECT_EQ(runs, 1);
}

}  // namespace

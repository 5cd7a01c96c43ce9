// SPDX-License-Identifier: MIT
// One program at a time on a machine folder: a second process is refused in one line that
// names the holder, a killed holder leaves nothing that blocks, and quelm-drive stays usable.
#include "platform/machine/machine_lock.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "tests/platform/machine/dos_session.h"
#include "tests/support/host_files.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

// A child process that holds `home`'s lock until it is killed.
pid_t HoldInChild(const fs::path& home) {
  int ready[2];
  EXPECT_EQ(::pipe(ready), 0);
  const pid_t child = ::fork();
  if (child == 0) {
    char held = 'n';
    try {
      const MachineLock lock(home);
      held = 'y';
      [[maybe_unused]] auto put = ::write(ready[1], &held, 1);
      for (;;) ::pause();
    } catch (...) {
      [[maybe_unused]] auto put = ::write(ready[1], &held, 1);
    }
    ::_exit(1);
  }
  ::close(ready[1]);
  char held = 0;
  EXPECT_EQ(::read(ready[0], &held, 1), 1);
  EXPECT_EQ(held, 'y');
  ::close(ready[0]);
  return child;
}

TEST(MachineLock, ASecondProcessIsRefusedAndAKilledHolderBlocksNoOne) {
  testing::TempFolder temp;
  const fs::path home = temp.path() / "home";
  const pid_t holder = HoldInChild(home);
  try {
    const MachineLock second(home);
    ADD_FAILURE() << "two processes hold one machine";
  } catch (const MachineInUse& refusal) {
    const std::string words = refusal.what();
    EXPECT_NE(words.find("in use by process " + std::to_string(holder)), std::string::npos)
        << words;
    EXPECT_EQ(words.find('\n'), std::string::npos) << "one line";
  }
  ::kill(holder, SIGKILL);
  ::waitpid(holder, nullptr, 0);
  EXPECT_TRUE(fs::exists(home / "machine.lock")) << "the file stays; only the kernel's lock went";
  EXPECT_NO_THROW(MachineLock{home});
  // Machines in other folders never meet.
  const pid_t other = HoldInChild(temp.path() / "other");
  EXPECT_NO_THROW(MachineLock{home});
  ::kill(other, SIGKILL);
  ::waitpid(other, nullptr, 0);
}

// The programs themselves: quelm-dos at its prompt holds the machine; a second quelm-dos is
// refused before it touches anything, while quelm-drive swaps diskettes as usual.
TEST(MachineLock, TheProgramsHoldTheMachineWhileTheyRun) {
  testing::TempFolder temp;
  const std::string home = (temp.path() / "home").string();
  ::setenv("QUELM_HOME", home.c_str(), 1);
  std::string output;
  {
    testing::DosSession holder;
    holder.Await(">");
    EXPECT_EQ(testing::RunTool(std::string(QUELM_DOS_BINARY) + " /C md c:\\second", &output), 2);
    EXPECT_EQ(output, "quelm-dos: the machine " + home + " is in use by process " +
                          std::to_string(holder.pid()) + " (quelm-dos)\n");
    EXPECT_FALSE(fs::exists(fs::path(home) / "C" / "SECOND")) << "the refused one touched nothing";
    EXPECT_EQ(testing::RunTool(std::string(QUELM_DRIVE_BINARY) + " insert MONDAY", &output), 0)
        << output;
    EXPECT_EQ(holder.Stop(0), 0);
  }
  EXPECT_EQ(testing::RunTool(std::string(QUELM_DOS_BINARY) + " /C md c:\\second", &output), 0)
      << output;
  ::unsetenv("QUELM_HOME");
}

}  // namespace
}  // namespace platform

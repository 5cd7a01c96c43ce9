// SPDX-License-Identifier: MIT
// Output held for a pipe: nothing is written before its time, nothing written is lost.
#include "platform/machine/held_output.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <string>
#include <thread>

namespace platform {
namespace {

constexpr std::int64_t kAnHour = 3'600'000'000;

class HeldOutputTest : public ::testing::Test {
 protected:
  HeldOutputTest() {
    EXPECT_EQ(::pipe(ends_), 0);
    // Room for all a test writes, so that no write waits for the reader.
    ::fcntl(ends_[1], F_SETPIPE_SZ, 4 * HeldOutput::kMostHeld);
  }
  ~HeldOutputTest() override {
    ::close(ends_[0]);
    ::close(ends_[1]);
  }
  int fd() const { return ends_[1]; }
  // What has reached the pipe so far, waiting up to `patience_ms` for a first byte.
  std::string Arrived(int patience_ms = 0) {
    std::string got;
    pollfd ready{ends_[0], POLLIN, 0};
    while (::poll(&ready, 1, got.empty() ? patience_ms : 0) > 0) {
      char buffer[4096];
      const ssize_t n = ::read(ends_[0], buffer, sizeof buffer);
      if (n <= 0) break;
      got.append(buffer, static_cast<std::size_t>(n));
    }
    return got;
  }

  RealTimer timer_;
  int ends_[2] = {-1, -1};
};

TEST_F(HeldOutputTest, HeldUntilFlushedThenWrittenInOrder) {
  HeldOutput output(fd(), timer_, kAnHour);
  output.Put("Melting  A.TXT");
  output.Put("\r\n");
  EXPECT_EQ(Arrived(), "");
  output.Flush();
  EXPECT_EQ(Arrived(), "Melting  A.TXT\r\n");
  output.Flush();
  EXPECT_EQ(Arrived(), "");
}

TEST_F(HeldOutputTest, WrittenUnaskedOnceTheDelayHasPassed) {
  HeldOutput output(fd(), timer_, 20'000);
  output.Put("first");
  EXPECT_EQ(Arrived(60'000), "first");
  // And again for what comes after the first batch.
  output.Put("second");
  EXPECT_EQ(Arrived(60'000), "second");
}

TEST_F(HeldOutputTest, TooMuchHeldIsWrittenAtOnce) {
  HeldOutput output(fd(), timer_, kAnHour);
  output.Put(std::string(HeldOutput::kMostHeld - 1, 'x'));
  EXPECT_EQ(Arrived(), "");
  output.Put("yz");
  EXPECT_EQ(Arrived().size(), HeldOutput::kMostHeld + 1);
}

TEST_F(HeldOutputTest, NothingIsLostAtTheEndOrOnASignalsThread) {
  {
    HeldOutput output(fd(), timer_, kAnHour);
    output.Put("at the end");
  }
  EXPECT_EQ(Arrived(), "at the end");
  HeldOutput output(fd(), timer_, kAnHour);
  output.Put("on a signal");
  std::thread([&output] { output.FlushAtExit(); }).join();
  EXPECT_EQ(Arrived(), "on a signal");
}

}  // namespace
}  // namespace platform

// SPDX-License-Identifier: MIT
#include "platform/speaker/speaker.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using platform::Speaker;
using platform::TicksToMicros;
using platform::VirtualTimer;

struct SpeakerTest : ::testing::Test {
  SpeakerTest() {
    speaker.SetEventSink([this](std::string_view event) { events.emplace_back(event); });
  }
  VirtualTimer timer;
  Speaker speaker{timer};
  std::vector<std::string> events;
};

TEST_F(SpeakerTest, ReportsTicksAsGiven) {
  for (double ticks : {1.0, 2.0, 0.5, 1.25, 18.2}) speaker.PlayTone(440, ticks);
  EXPECT_EQ(events, (std::vector<std::string>{"tone 440 1", "tone 440 2", "tone 440 0.5",
                                              "tone 440 1.25", "tone 440 18.2"}));
}

TEST_F(SpeakerTest, DurationsInPcClockTicks) {
  EXPECT_EQ(TicksToMicros(18.2), 1000000);
  EXPECT_EQ(TicksToMicros(0.5), 27473);
  EXPECT_EQ(TicksToMicros(0), 0);
  EXPECT_EQ(TicksToMicros(-3), 0);
  EXPECT_EQ(TicksToMicros(std::nan("")), 0);
}

TEST_F(SpeakerTest, AToneThatHasEndedIsNotWaitedFor) {
  speaker.PlayTone(523, 2);
  timer.Advance(TicksToMicros(2) + 10);
  EXPECT_FALSE(speaker.Sounding());
  const auto before = timer.NowMicros();
  speaker.PlayTone(60, 3);
  EXPECT_EQ(timer.NowMicros(), before);
  EXPECT_EQ(speaker.ToneEnd(), before + TicksToMicros(3));
}

TEST_F(SpeakerTest, SilenceWithNothingSoundingChangesNothing) {
  speaker.PlayTone(0, 2);
  speaker.PlayTone(137, 2);
  EXPECT_EQ(timer.NowMicros(), 0);
  EXPECT_TRUE(speaker.Sounding());
}

TEST_F(SpeakerTest, BeepRingsTheBell) {
  int rings = 0;
  speaker.SetBell([&] { ++rings; });
  speaker.Beep();
  speaker.Beep();
  EXPECT_EQ(rings, 2);
  EXPECT_EQ(events, (std::vector<std::string>{"beep", "beep"}));
  EXPECT_EQ(timer.NowMicros(), 0);
}

}  // namespace

// SPDX-License-Identifier: MIT
// The tones of a session as they would be heard, through the speaker's WAV file at the
// replay's virtual time.
#include <gtest/gtest.h>

#include "tests/e2e/replay_harness.h"
#include "tests/support/wav_tones.h"

namespace {

using e2e::ReplayTest;

constexpr double kTickMs = 1000 / 18.2;

TEST_F(ReplayTest, TonesOfASessionInTheirOrderAndLengthAndSilenceWhereCut) {
  const std::filesystem::path wav = home / "speaker.wav";
  environment["QUELM_SPEAKER"] = "wav:" + wav.string();
  // Options, Change Floppy, a wrong drive letter, then B; the redrawn menu's second note is cut
  // 30 ms in by the move of the bar.
  EXPECT_EQ(Run("Down Down Enter {wait 500} Enter {wait 100} x {wait 100} b {wait 30} Down "
                "{wait 500}"),
            app::replay::kScriptRanOut)
      << errors.str();
  const wavtones::Wav sound = wavtones::ReadWav(wav);
  const struct {
    double frequency, length_ms;
  } expected[] = {{261, kTickMs},     {130, kTickMs},     {523, 2 * kTickMs}, {60, 4 * kTickMs},
                  {265, 2 * kTickMs}, {440, 1 * kTickMs}, {261, kTickMs},     {130, 30}};
  const auto notes = wavtones::Notes(sound);
  ASSERT_EQ(notes.size(), std::size(expected));
  for (std::size_t k = 0; k < notes.size(); ++k) {
    EXPECT_NEAR(notes[k].frequency, expected[k].frequency, expected[k].frequency * 0.01) << k;
    EXPECT_NEAR(notes[k].length_ms, expected[k].length_ms, kTickMs) << k;
  }
  EXPECT_NEAR(notes.back().length_ms, 30, 10) << "the last note is cut short";
  // Sound while the menu opens, silence while it waits, sound from Change Floppy until the cut,
  // and silence after it.
  const auto runs = wavtones::SoundRuns(sound);
  ASSERT_EQ(runs.size(), 2u);
  const double ms = 1000.0 / sound.rate;
  EXPECT_NEAR((runs[1].first - runs[0].second) * ms, 500 - kTickMs, 10);
  EXPECT_NEAR((runs[1].second - runs[1].first) * ms, 330 + 220 + 30, 10);
}

}  // namespace

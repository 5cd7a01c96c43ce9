// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/speaker/device_output.h"
#include "platform/speaker/sound_device.h"
#include "platform/speaker/speaker.h"
#include "platform/speaker/square_wave.h"
#include "platform/speaker/wav_output.h"
#include "tests/support/host_files.h"
#include "tests/support/wav_tones.h"

namespace {

namespace fs = std::filesystem;
using platform::SquareWave;
using platform::WavOutput;
using wavtones::Notes;

TEST(SquareWave, NotesFollowEachOtherWithoutAJumpAndFadeAtTheEnds) {
  SquareWave wave(22050, 0.5);
  std::vector<std::int16_t> samples(2205);
  wave.Render(440, std::span(samples).first(1102));
  wave.Render(1000, std::span(samples).subspan(1102));
  const std::int16_t height = 16384;
  EXPECT_GT(samples[0], 0);
  EXPECT_LT(samples[0], height / 10) << "fades in";
  // Once faded in, every sample is the full height up or down, across the change of note.
  for (std::size_t k = 100; k < samples.size(); ++k) ASSERT_EQ(std::abs(samples[k]), height) << k;
  std::vector<std::int16_t> tail(400);
  wave.Render(0, tail);
  EXPECT_NE(tail[0], 0) << "fades out";
  EXPECT_LT(std::abs(tail[40]), height / 2);
  EXPECT_EQ(tail[100], 0);
  EXPECT_EQ(tail.back(), 0);
  EXPECT_TRUE(wave.Silent());
}

TEST(SquareWave, FrequenciesTheRateCannotCarryAreSilent) {
  SquareWave wave(8000, 0.5);
  std::vector<std::int16_t> samples(100, 7);
  for (int frequency : {0, -440, 4000, 30000}) {
    wave.Render(frequency, samples);
    for (std::int16_t s : samples) ASSERT_EQ(s, 0) << frequency;
  }
}

TEST(WavOutput, EachToneAtItsTimeAndSilenceWhereItIsCut) {
  const platform::testing::TempFolder folder("speaker");
  const fs::path file = folder.path() / "timeline.wav";
  {
    WavOutput wav(file, 0.12);
    wav.Sound(440, 100000, 200000);
    wav.Sound(1000, 200000, 300000);
    wav.Silence(250000);
    wav.Sound(60, 500000, 720000);
    // Read while the machine runs (or after it was killed), the file already holds every tone.
    const auto so_far = Notes(wavtones::ReadWav(file));
    ASSERT_EQ(so_far.size(), 3u);
    EXPECT_NEAR(so_far[2].length_ms, 220, 10);
  }
  const wavtones::Wav wav = wavtones::ReadWav(file);
  EXPECT_EQ(wav.rate, WavOutput::kRate);
  const auto notes = Notes(wav);
  ASSERT_EQ(notes.size(), 3u);
  const struct {
    double frequency, start_ms, length_ms;
  } expected[] = {{440, 100, 100}, {1000, 200, 50}, {60, 500, 220}};
  for (std::size_t k = 0; k < notes.size(); ++k) {
    EXPECT_NEAR(notes[k].frequency, expected[k].frequency, expected[k].frequency * 0.01) << k;
    EXPECT_NEAR(notes[k].start_ms, expected[k].start_ms, 5) << k;
    EXPECT_NEAR(notes[k].length_ms, expected[k].length_ms, 10) << k;
  }
  const auto runs = wavtones::SoundRuns(wav);
  ASSERT_EQ(runs.size(), 2u) << "the cut leaves silence up to the next tone";
  EXPECT_NEAR(runs[0].second * 1000.0 / wav.rate, 250, 5);
  EXPECT_NEAR(wav.samples.size() * 1000.0 / wav.rate, 730, 5) << "ends after the last tone";
}

TEST(WavOutput, AFileThatCannotBeMadeIsAnError) {
  EXPECT_THROW(WavOutput(fs::path("/nonexistent-quelm-folder/x.wav"), 0.1), std::runtime_error);
}

// A device on the virtual clock: each block it takes moves the clock on by the block's time,
// as a real device holds the feeder back for it, so that the time the feeder sees is the
// samples it has played.
class FakeDevice final : public platform::SoundDevice {
 public:
  FakeDevice(platform::VirtualTimer& timer, int rate) : timer_(timer), rate(rate) {}
  bool Play(std::span<const std::int16_t> samples) override {
    const std::lock_guard<std::mutex> hold(lock_);
    if (std::all_of(samples.begin(), samples.end(), [](std::int16_t s) { return s == 0; }))
      ++silent_blocks_;
    played_.insert(played_.end(), samples.begin(), samples.end());
    timer_.Advance(static_cast<std::int64_t>(samples.size()) * 1000000 / rate);
    return true;
  }
  wavtones::Wav Played() {
    const std::lock_guard<std::mutex> hold(lock_);
    return {rate, played_};
  }
  // Blocks of nothing but silence: a feeder that goes on while the speaker is quiet.
  int SilentBlocks() {
    const std::lock_guard<std::mutex> hold(lock_);
    return silent_blocks_;
  }

 private:
  platform::VirtualTimer& timer_;
  std::mutex lock_;
  std::vector<std::int16_t> played_;
  int silent_blocks_ = 0;

 public:
  const int rate;
};

// Waits for what the feeding thread is bound to do, however loaded the machine.
template <typename Condition>
bool Eventually(Condition condition) {
  for (int k = 0; k < 4000; ++k) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return condition();
}

// The devices an output opened, made on the feeding thread and kept here once it has ended.
struct FakeDevices {
  explicit FakeDevices(platform::VirtualTimer& timer) : timer(timer) {}
  platform::DeviceOutput::Opener Opener() {
    return [this](int rate, std::chrono::microseconds) -> std::unique_ptr<platform::SoundDevice> {
      const std::lock_guard<std::mutex> hold(lock);
      ++opened;
      if (none) return nullptr;
      auto device = std::make_unique<FakeDevice>(timer, rate);
      last = device.get();
      return device;
    };
  }
  int Opened() {
    const std::lock_guard<std::mutex> hold(lock);
    return opened;
  }
  FakeDevice* Last() {
    const std::lock_guard<std::mutex> hold(lock);
    return last;
  }
  platform::VirtualTimer& timer;
  bool none = false;  // the host has no sound output
  std::mutex lock;
  int opened = 0;
  FakeDevice* last = nullptr;  // alive while its output is
};

TEST(DeviceOutput, PlaysTheToneForItsLengthAndFeedsNothingOnceItHasFaded) {
  platform::VirtualTimer timer;
  FakeDevices devices(timer);
  platform::DeviceOutput output(timer, devices.Opener(), 0.12);
  ASSERT_TRUE(Eventually([&] { return output.Idle(); })) << "the feeder never waited for a tone";
  FakeDevice* const fake = devices.Last();
  ASSERT_NE(fake, nullptr);
  EXPECT_TRUE(fake->Played().samples.empty()) << "fed while the speaker was silent";
  output.Sound(440, timer.NowMicros(), timer.NowMicros() + 150000);
  ASSERT_TRUE(Eventually([&] { return output.Idle(); })) << "the feeder went on after the tone";
  const wavtones::Wav played = fake->Played();
  const auto notes = Notes(played);
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_NEAR(notes[0].frequency, 440, 4.4);
  // Held a little for a note that would follow, then faded: within three 2.5 ms blocks.
  EXPECT_NEAR(notes[0].length_ms, 150, 7.5);
  EXPECT_EQ(played.samples.back(), 0) << "faded out";
  EXPECT_EQ(fake->SilentBlocks(), 0);
  EXPECT_TRUE(output.Working());
}

// When the device is opened, seen once the output has ended and its feeding thread with it: a
// run that sounds no tone never opens a device that waits for the first one, and the first
// tone is still played once it is open.
TEST(DeviceOutput, OpensTheDeviceAtOnceOrAtTheFirstTone) {
  using platform::DeviceOpening;
  const struct {
    DeviceOpening opening;
    bool tone;
    int opened;
  } cases[] = {{DeviceOpening::kAtOnce, false, 1},
               {DeviceOpening::kAtFirstTone, false, 0},
               {DeviceOpening::kAtFirstTone, true, 1}};
  for (const auto& c : cases) {
    const std::string what =
        std::string(c.opening == DeviceOpening::kAtOnce ? "at once" : "first") +
        (c.tone ? ", a tone" : ", no tone");
    platform::VirtualTimer timer;
    FakeDevices devices(timer);
    {
      platform::DeviceOutput output(timer, devices.Opener(), 0.12, c.opening);
      if (c.tone) {
        output.Sound(440, 0, 150000);
        ASSERT_TRUE(Eventually([&] { return output.Idle(); })) << what;
        const auto notes = Notes(devices.Last()->Played());
        ASSERT_EQ(notes.size(), 1u) << what;
        EXPECT_NEAR(notes[0].frequency, 440, 4.4) << what;
      }
    }
    EXPECT_EQ(devices.Opened(), c.opened) << what;
  }
}

TEST(DeviceOutput, WithoutADeviceTheTonesGoNowhereAndNothingIsOpenedAgain) {
  platform::VirtualTimer timer;
  FakeDevices devices(timer);
  devices.none = true;
  {
    platform::DeviceOutput output(timer, devices.Opener(), 0.12);
    ASSERT_TRUE(Eventually([&] { return !output.Working(); }));
    output.Sound(440, 0, 1000000);
    output.Silence(10);
    output.Sound(261, 20, 1000000);
    EXPECT_FALSE(output.Working());
  }
  EXPECT_EQ(devices.Opened(), 1);
}

// The host's sound as ALSA alone gives it, configured by `text` in the file `config`: no sound
// server answers.
void AlsaOnly(const fs::path& config, const std::string& text) {
  std::ofstream(config) << text;
  ::setenv("PULSE_SERVER", "unix:/nonexistent-quelm-socket", 1);
  ::setenv("ALSA_CONFIG_PATH", config.c_str(), 1);
}

// ALSA's default device in place of a sound card: its file plugin writes what it is given to
// `capture`.
std::string CaptureTo(const fs::path& capture) {
  return "pcm.!default { type file slave.pcm { type null } file \"" + capture.string() +
         "\" format \"raw\" }\n";
}

// No sound server and no ALSA device, as on a server or in a container: nothing opens and
// nothing is said, whatever the host has.
TEST(SoundDevice, NoSoundOutputOpensNothingAndSaysNothing) {
  const platform::testing::TempFolder folder("speaker");
  const fs::path config = folder.path() / "alsa.conf";
  AlsaOnly(config, "# no devices\n");
  testing::internal::CaptureStderr();
  EXPECT_EQ(platform::OpenSoundDevice(48000, std::chrono::milliseconds(15)), nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

// ALSA's file plugin in place of a sound card: the samples the device was given, as it got them.
TEST(SoundDevice, AlsaTakesTheSquareWaveAsItIs) {
  const platform::testing::TempFolder folder("speaker");
  const fs::path config = folder.path() / "alsa-file.conf", capture = folder.path() / "capture.raw";
  AlsaOnly(config, CaptureTo(capture));
  platform::RealTimer timer;
  {
    platform::DeviceOutput output(timer, platform::OpenSoundDevice, 0.12);
    ASSERT_TRUE(Eventually([&] { return fs::exists(capture); })) << "ALSA did not open";
    const std::int64_t now = timer.NowMicros();
    output.Sound(440, now, now + 50000);
    ASSERT_TRUE(Eventually([&] { return output.Idle(); })) << "the tone was not played out";
    EXPECT_TRUE(output.Working());
  }
  const std::string bytes = platform::testing::ReadHostFile(capture);
  wavtones::Wav wav{48000, std::vector<std::int16_t>(bytes.size() / 2)};
  std::memcpy(wav.samples.data(), bytes.data(), wav.samples.size() * 2);
  const auto notes = Notes(wav);
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_NEAR(notes[0].frequency, 440, 4.4);
  EXPECT_EQ(wav.samples.back(), 0) << "faded out";
}

// ALSA's file plugin stands for the host's sound output: a device opened leaves its capture
// file. On virtual time (a replay) the host's output is never opened; on real time it is.
TEST(SpeakerConnect, AutoOpensTheHostOutputOnRealTimeOnly) {
  const platform::testing::TempFolder folder("speaker");
  const fs::path config = folder.path() / "alsa-auto.conf", capture = folder.path() / "auto.raw";
  AlsaOnly(config, CaptureTo(capture));
  const auto tone_on = [](platform::Timer& timer) {
    platform::Speaker speaker(timer);
    speaker.Connect({platform::SpeakerSetting::Kind::kAuto, {}});
    speaker.PlayTone(440, 1);
    // Connecting anew ends the output, once it has tried its device.
    speaker.Connect({platform::SpeakerSetting::Kind::kOff, {}});
  };
  platform::VirtualTimer virtual_time;
  tone_on(virtual_time);
  EXPECT_FALSE(fs::exists(capture)) << "a replay opened the host's sound output";
  platform::RealTimer real_time;
  tone_on(real_time);
  EXPECT_TRUE(fs::exists(capture)) << "the host's sound output was not opened";
}

TEST(SpeakerConnect, BellRingsOncePerToneAndWavTakesVirtualTime) {
  const platform::testing::TempFolder folder("speaker");
  platform::VirtualTimer timer;
  platform::Speaker speaker(timer);
  int rings = 0;
  speaker.SetBell([&] { ++rings; });
  speaker.Connect({platform::SpeakerSetting::Kind::kBell, {}});
  speaker.PlayTone(440, 1);
  speaker.PlayTone(0, 1);
  speaker.PlayTone(261, 1);
  EXPECT_EQ(rings, 2);

  const fs::path file = folder.path() / "virtual.wav";
  speaker.Connect({platform::SpeakerSetting::Kind::kWav, file});
  timer.Advance(1000000);
  speaker.PlayTone(261, 18.2);
  speaker.PlayTone(130, 9.1);
  speaker.Connect({platform::SpeakerSetting::Kind::kOff, {}});
  const auto notes = Notes(wavtones::ReadWav(file));
  ASSERT_EQ(notes.size(), 2u);
  EXPECT_NEAR(notes[0].start_ms, 1000, 5);
  EXPECT_NEAR(notes[0].length_ms, 1000, 10);
  EXPECT_NEAR(notes[1].frequency, 130, 1.3);
  EXPECT_NEAR(notes[1].length_ms, 500, 10);
  EXPECT_EQ(rings, 2);
}

}  // namespace

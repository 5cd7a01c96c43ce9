// SPDX-License-Identifier: MIT
// How soon a tone reaches the sound device after the speaker starts it: the feeder's wake-up
// and first block, on a device that takes blocks at the pace of a real one. What the device
// then holds before it is heard is its buffer (15 ms as opened); the two together are the
// delay a user hears.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/speaker/device_output.h"

namespace {

using Clock = std::chrono::steady_clock;

class PacedDevice final : public platform::SoundDevice {
 public:
  explicit PacedDevice(int rate) : rate_(rate) {}
  bool Play(std::span<const std::int16_t> samples) override {
    bool sounding = false;
    for (std::int16_t s : samples) sounding |= s != 0;
    if (sounding && !heard.load()) {
      heard_at = Clock::now();
      heard.store(true);
    }
    std::this_thread::sleep_for(std::chrono::microseconds(samples.size() * 1000000 / rate_));
    return true;
  }
  std::atomic<bool> heard{false};
  Clock::time_point heard_at;

 private:
  int rate_;
};

void BM_ToneReachesTheDevice(benchmark::State& state) {
  platform::RealTimer timer;
  PacedDevice* device = nullptr;
  platform::DeviceOutput output(
      timer,
      [&](int rate, std::chrono::microseconds) {
        auto made = std::make_unique<PacedDevice>(rate);
        device = made.get();
        return made;
      },
      0.12);
  while (!output.Working() || device == nullptr) std::this_thread::yield();
  for (auto _ : state) {
    device->heard.store(false);
    const auto started = Clock::now();
    const std::int64_t now = timer.NowMicros();
    output.Sound(440, now, now + 20000);
    while (!device->heard.load()) std::this_thread::yield();
    state.SetIterationTime(std::chrono::duration<double>(device->heard_at - started).count());
    // Let the tone end and fade, so that the next one starts from silence.
    std::this_thread::sleep_for(std::chrono::milliseconds(40));
  }
}
BENCHMARK(BM_ToneReachesTheDevice)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(50);

}  // namespace

BENCHMARK_MAIN();

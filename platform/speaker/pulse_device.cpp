// SPDX-License-Identifier: MIT
// PulseAudio's simple API, loaded at run time.
#include <pulse/simple.h>

#include "platform/speaker/sound_device.h"

namespace platform::sound {
namespace {

struct PulseApi {
  decltype(&::pa_simple_new) open = nullptr;
  decltype(&::pa_simple_write) write = nullptr;
  decltype(&::pa_simple_free) close = nullptr;
};

bool Load(PulseApi& api) {
  void* library = HostLibrary("libpulse-simple.so.0");
  return library != nullptr && Find(library, "pa_simple_new", api.open) &&
         Find(library, "pa_simple_write", api.write) && Find(library, "pa_simple_free", api.close);
}

class PulseDevice final : public SoundDevice {
 public:
  PulseDevice(const PulseApi& api, pa_simple* stream) : api_(api), stream_(stream) {}
  ~PulseDevice() override { api_.close(stream_); }

  bool Play(std::span<const std::int16_t> samples) override {
    int error = 0;
    return api_.write(stream_, samples.data(), samples.size_bytes(), &error) == 0;
  }

 private:
  PulseApi api_;
  pa_simple* stream_;
};

}  // namespace

std::unique_ptr<SoundDevice> OpenPulse(int rate, std::chrono::microseconds latency) {
  PulseApi api;
  if (!Load(api)) return nullptr;
  const pa_sample_spec spec{PA_SAMPLE_S16NE, static_cast<std::uint32_t>(rate), 1};
  const auto bytes = [&](std::chrono::microseconds span) {
    return static_cast<std::uint32_t>(rate * span.count() / 1000000 * 2);
  };
  // A short buffer, and play as soon as a quarter of it is there: a tone starts at once.
  pa_buffer_attr buffer{};
  buffer.maxlength = static_cast<std::uint32_t>(-1);
  buffer.tlength = bytes(latency);
  buffer.prebuf = bytes(latency / 4);
  buffer.minreq = bytes(latency / 4);
  buffer.fragsize = static_cast<std::uint32_t>(-1);
  int error = 0;
  pa_simple* stream = api.open(nullptr, "QUELM", PA_STREAM_PLAYBACK, nullptr, "PC speaker", &spec,
                               nullptr, &buffer, &error);
  if (stream == nullptr) return nullptr;
  return std::make_unique<PulseDevice>(api, stream);
}

}  // namespace platform::sound

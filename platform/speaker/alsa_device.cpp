// SPDX-License-Identifier: MIT
// ALSA's default playback device, loaded at run time.
#include <alsa/asoundlib.h>

#include "platform/speaker/sound_device.h"

namespace platform::sound {
namespace {

struct AlsaApi {
  decltype(&::snd_pcm_open) open = nullptr;
  decltype(&::snd_pcm_set_params) set_params = nullptr;
  decltype(&::snd_pcm_writei) write = nullptr;
  decltype(&::snd_pcm_recover) recover = nullptr;
  decltype(&::snd_pcm_close) close = nullptr;
  decltype(&::snd_lib_error_set_handler) set_error_handler = nullptr;
};

bool Load(AlsaApi& api) {
  void* library = HostLibrary("libasound.so.2");
  return library != nullptr && Find(library, "snd_pcm_open", api.open) &&
         Find(library, "snd_pcm_set_params", api.set_params) &&
         Find(library, "snd_pcm_writei", api.write) &&
         Find(library, "snd_pcm_recover", api.recover) &&
         Find(library, "snd_pcm_close", api.close) &&
         Find(library, "snd_lib_error_set_handler", api.set_error_handler);
}

// ALSA writes its complaints (no card, no server) to the standard error, which is the
// terminal the program draws on; a missing sound output is no news to the user.
void Quiet(const char*, int, const char*, int, const char*, ...) {}

class AlsaDevice final : public SoundDevice {
 public:
  AlsaDevice(const AlsaApi& api, snd_pcm_t* pcm) : api_(api), pcm_(pcm) {}
  ~AlsaDevice() override { api_.close(pcm_); }

  bool Play(std::span<const std::int16_t> samples) override {
    while (!samples.empty()) {
      snd_pcm_sframes_t put = api_.write(pcm_, samples.data(), samples.size());
      // An underrun while the speaker was silent, or a signal: carry on.
      if (put < 0) put = api_.recover(pcm_, static_cast<int>(put), 1);
      if (put < 0) return false;
      samples = samples.subspan(static_cast<std::size_t>(put));
    }
    return true;
  }

 private:
  AlsaApi api_;
  snd_pcm_t* pcm_;
};

}  // namespace

std::unique_ptr<SoundDevice> OpenAlsa(int rate, std::chrono::microseconds latency) {
  AlsaApi api;
  if (!Load(api)) return nullptr;
  api.set_error_handler(Quiet);
  snd_pcm_t* pcm = nullptr;
  if (api.open(&pcm, "default", SND_PCM_STREAM_PLAYBACK, 0) < 0) return nullptr;
  if (api.set_params(pcm, SND_PCM_FORMAT_S16, SND_PCM_ACCESS_RW_INTERLEAVED, 1,
                     static_cast<unsigned>(rate), 1, static_cast<unsigned>(latency.count())) < 0) {
    api.close(pcm);
    return nullptr;
  }
  return std::make_unique<AlsaDevice>(api, pcm);
}

}  // namespace platform::sound

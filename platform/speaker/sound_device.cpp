// SPDX-License-Identifier: MIT
#include "platform/speaker/sound_device.h"

#include <dlfcn.h>

#include <map>
#include <mutex>
#include <string>

namespace platform {

std::unique_ptr<SoundDevice> OpenSoundDevice(int rate, std::chrono::microseconds latency) {
  if (auto pulse = sound::OpenPulse(rate, latency)) return pulse;
  return sound::OpenAlsa(rate, latency);
}

namespace sound {

void* HostLibrary(const char* soname) {
  static std::mutex lock;
  static std::map<std::string, void*> loaded;
  const std::lock_guard<std::mutex> hold(lock);
  auto [it, added] = loaded.try_emplace(soname, nullptr);
  if (added) it->second = ::dlopen(soname, RTLD_NOW | RTLD_LOCAL);
  return it->second;
}

bool FindFunction(void* library, const char* name, void** function) {
  *function = library == nullptr ? nullptr : ::dlsym(library, name);
  return *function != nullptr;
}

}  // namespace sound
}  // namespace platform

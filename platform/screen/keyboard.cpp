// SPDX-License-Identifier: MIT
#include "platform/screen/keyboard.h"

namespace platform {

std::string WaitForKey(Keyboard& keyboard) {
  for (;;) {
    std::string key = keyboard.Poll();
    if (!key.empty()) return key;
    keyboard.Wait();
  }
}

}  // namespace platform

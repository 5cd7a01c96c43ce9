// SPDX-License-Identifier: MIT
// The keyboard as the machine hands keys out: one character for an ordinary key, NUL and the
// scan code for an extended key.
#pragma once

#include <string>

namespace platform {

class Keyboard {
 public:
  virtual ~Keyboard() = default;
  // The next key, or "" at once when none is waiting.
  virtual std::string Poll() = 0;
  // Blocks until a key may be waiting (or something else needs a look); never spins.
  virtual void Wait() = 0;
};

// Waits for the next key without spinning: Poll, and Wait while nothing came.
std::string WaitForKey(Keyboard& keyboard);

}  // namespace platform

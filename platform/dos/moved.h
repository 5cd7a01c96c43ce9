// SPDX-License-Identifier: MIT
// What one read or write of a stored file moved: its bytes, and whether the medium failed
// beneath it (the bytes are then those moved before the failure) with the DOS code of its
// fault where the medium tells one.
#pragma once

#include <cstddef>

namespace platform::dos {

struct Moved {
  std::size_t bytes = 0;
  bool failed = false;
  int code = 0;  // of a failure: its DOS code; 0 for none told (access denied)
};

}  // namespace platform::dos

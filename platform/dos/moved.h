// SPDX-License-Identifier: MIT
// What one read or write of a stored file moved: its bytes, and whether the medium failed
// beneath it (the bytes are then those moved before the failure).
#pragma once

#include <cstddef>

namespace platform::dos {

struct Moved {
  std::size_t bytes = 0;
  bool failed = false;
};

}  // namespace platform::dos

// SPDX-License-Identifier: MIT
// How many more files the DOS services would open now: a test compares it before and after an
// operation to see that the operation left no handle open.
#pragma once

#include <vector>

#include "platform/dos/dos.h"

namespace platform::testing {

inline int FreeHandles(dos::Dos& dos) {
  std::vector<dos::Handle> taken;
  try {
    for (;;) taken.push_back(dos.Open("NUL", dos::Access::kRead));
  } catch (const DosError& error) {
    if (error.code() != doserr::kTooManyOpenFiles) throw;
  }
  for (const dos::Handle handle : taken) dos.Close(handle);
  return static_cast<int>(taken.size());
}

}  // namespace platform::testing

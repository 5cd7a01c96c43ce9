// SPDX-License-Identifier: MIT
#include "platform/dos/same_file.h"

namespace platform::dos {

bool SameFile(Dos& dos, std::string_view a, std::string_view b) {
  const auto first = dos.Stat(a);
  if (!first) return false;
  const auto second = dos.Stat(b);
  return second && first->host_device == second->host_device &&
         first->host_inode == second->host_inode;
}

}  // namespace platform::dos

// SPDX-License-Identifier: MIT
// Whether two DOS paths name one file: the host object behind each is compared, so that an
// 8.3 alias, a link inside the drive, another case, "." parts or two drives over one host
// folder are all seen as the same file.
#pragma once

#include <string_view>

#include "platform/dos/dos.h"

namespace platform::dos {

// True when both exist and are one host file. A drive that is not ready throws as Stat does.
bool SameFile(Dos& dos, std::string_view a, std::string_view b);

}  // namespace platform::dos

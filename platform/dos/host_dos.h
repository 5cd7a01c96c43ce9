// SPDX-License-Identifier: MIT
// The machine's DOS file services over their drives, one Drive per drive letter: host folders,
// FAT diskettes, a box of diskettes.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "platform/core/calendar.h"
#include "platform/dos/dos.h"
#include "platform/dos/drive.h"

namespace platform::dos {

// `clock` gives the machine's local date and time; files written through the services are
// stamped with it. The first drive given (C: when present) starts as the current drive.
// `temporaries`: the journal of marked temporaries, which outlives the process.
std::unique_ptr<Dos> MakeHostDos(std::map<char, std::unique_ptr<Drive>> drives,
                                 std::function<DateTime()> clock,
                                 std::optional<std::filesystem::path> temporaries = std::nullopt);

}  // namespace platform::dos

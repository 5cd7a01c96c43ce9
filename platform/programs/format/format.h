// The machine's diskette formatter as a DOS program: "format a:", "format a: /4",
// "format a: /n:9 /t:80".
#pragma once

#include <filesystem>
#include <functional>
#include <optional>

#include "platform/diskette/diskette_box.h"
#include "platform/shell/program.h"

namespace platform::programs {

// What the formatter may work on: the box of a drive, or the host folder of a removable
// medium. Any other drive (a hard disk) is refused.
struct FormatDrives {
  std::function<diskette::DisketteBox*(char drive)> box;
  std::function<std::optional<std::filesystem::path>(char drive)> medium;
};

shell::ProgramEntry MakeFormat(FormatDrives drives);

}  // namespace platform::programs

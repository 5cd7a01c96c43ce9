// SPDX-License-Identifier: MIT
// The machine's diskette formatter as a DOS program: "format a:", "format a: /4",
// "format a: /n:9 /t:80".
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "platform/core/outcome.h"
#include "platform/diskette/diskette_box.h"
#include "platform/shell/program.h"

namespace platform::programs {

// A drive's own FAT12 medium: an image file, or a real floppy drive.
struct FatMedium {
  bool real_drive = false;  // a USB floppy drive takes the file system only (a quick format)
  // Writes a fresh file system of the type.
  std::function<Outcome<>(diskette::DisketteType type, std::uint32_t serial, FileStamp made)>
      format;
};

// What the formatter may work on: the box of a drive, a drive's FAT12 medium, or the host
// folder of a removable medium. Any other drive (a hard disk) is refused.
struct FormatDrives {
  std::function<diskette::DisketteBox*(char drive)> box;
  std::function<std::optional<std::filesystem::path>(char drive)> medium;
  std::function<std::optional<FatMedium>(char drive)> fat;
};

shell::ProgramEntry MakeFormat(FormatDrives drives);

}  // namespace platform::programs

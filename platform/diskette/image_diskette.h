// SPDX-License-Identifier: MIT
// A box diskette kept as a FAT12 image file (the raw sectors, as `dd` reads them off a
// floppy): its label, serial and kind are read from the image itself.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/core/dos_stamp.h"
#include "platform/core/outcome.h"
#include "platform/fat/diskette_kind.h"

namespace platform::diskette {

struct ImageFacts {
  std::string label;  // the volume label, "" for none
  std::uint32_t serial = 0;
  std::optional<fat::DisketteType> type;  // none for a FAT12 layout that is no diskette kind
};

// Why an image whose facts have no type is no diskette.
inline constexpr std::string_view kNoDisketteKind = "its FAT12 layout is no diskette kind";

// What the image holds, or the words that say why it cannot be read.
Outcome<ImageFacts> ReadImage(const std::filesystem::path& image);
// Makes `image` a freshly formatted diskette of `type`, its label stamped `made`.
Outcome<> WriteBlankImage(const std::filesystem::path& image, fat::DisketteType type,
                          const std::string& label, std::uint32_t serial, FileStamp made);
// Gives the image's diskette a new volume label.
Outcome<> RelabelImage(const std::filesystem::path& image, const std::string& label);
// Copies a host folder's files and folders, with their times, into the image's root.
Outcome<> CopyFolderIntoImage(const std::filesystem::path& folder,
                              const std::filesystem::path& image);

}  // namespace platform::diskette

// A box diskette kept as a FAT12 image file (the raw sectors, as `dd` reads them off a
// floppy): its label, serial and kind are read from the image itself.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/diskette/geometry.h"

namespace platform::diskette {

struct ImageFacts {
  std::string label;  // the volume label, "" for none
  std::uint32_t serial = 0;
  std::optional<DisketteType> type;  // none for a FAT12 layout that is no diskette kind
};

// What the image holds, or the words that say why it is no diskette (in `problem`).
std::optional<ImageFacts> ReadImage(const std::filesystem::path& image, std::string& problem);
// Makes `image` a freshly formatted diskette of `type`; false with words in `problem`.
bool WriteBlankImage(const std::filesystem::path& image, DisketteType type,
                     const std::string& label, std::uint32_t serial, std::string& problem);
// Gives the image's diskette a new volume label.
bool RelabelImage(const std::filesystem::path& image, const std::string& label,
                  std::string& problem);
// Copies a host folder's files and folders, with their times, into the image's root.
bool CopyFolderIntoImage(const std::filesystem::path& folder, const std::filesystem::path& image,
                         std::string& problem);

}  // namespace platform::diskette

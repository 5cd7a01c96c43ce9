// SPDX-License-Identifier: MIT
// What slice and splice share: their command words, the drive, free space and the question
// for the next diskette.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/programs/common/dos_file.h"
#include "platform/shell/program.h"

namespace platform::programs {

// A whole file's length and CRC-32, read from its start.
struct FileChecksum {
  std::uint64_t length = 0;
  std::uint32_t crc = 0;
};
FileChecksum Measure(DosFile& file);

std::vector<std::string> SplitWords(std::string_view text);
// "A:" or "a:" (a trailing "\" allowed) gives 'A'.
std::optional<char> DriveOf(std::string_view word);
std::uint64_t FreeBytes(dos::Dos& dos, char drive);
// Shows the question and waits for a key; false when the key was Esc.
bool AskForDiskette(shell::ProgramContext& context, const std::string& question);

}  // namespace platform::programs

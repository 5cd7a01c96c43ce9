// SPDX-License-Identifier: MIT
#include "platform/programs/slicing/slice_common.h"

#include <cctype>

#include "platform/core/text.h"
#include "platform/programs/common/crc.h"

namespace platform::programs {

FileChecksum Measure(DosFile& file) {
  FileChecksum sum;
  std::vector<char> buffer(1 << 16);
  file.Seek(0);
  while (std::size_t n = file.ReadFull(buffer)) {
    sum.crc = Crc32(sum.crc, Bytes(buffer.data(), n));
    sum.length += n;
  }
  return sum;
}

std::vector<std::string> SplitWords(std::string_view text) {
  std::vector<std::string> words;
  std::string word;
  for (char c : text) {
    if (c == ' ' || c == '\t') {
      if (!word.empty()) words.push_back(word);
      word.clear();
    } else {
      word += c;
    }
  }
  if (!word.empty()) words.push_back(word);
  return words;
}

std::optional<char> DriveOf(std::string_view word) {
  if (word.size() == 3 && word[2] == '\\') word.remove_suffix(1);
  if (word.size() != 2 || word[1] != ':' || !std::isalpha(static_cast<unsigned char>(word[0])))
    return std::nullopt;
  return platform::UpperChar(word[0]);
}

std::uint64_t FreeBytes(dos::Dos& dos, char drive) {
  const dos::DiskFree free = dos.FreeSpace(drive);
  return static_cast<std::uint64_t>(static_cast<std::uint16_t>(free.free_clusters)) *
         static_cast<std::uint16_t>(free.sectors_per_cluster) *
         static_cast<std::uint16_t>(free.bytes_per_sector);
}

bool AskForDiskette(shell::ProgramContext& context, const std::string& question) {
  context.console.Write(question);
  const std::string key = context.console.ReadKey();
  context.console.Write("\r\n");
  return key != "\x1b";
}

}  // namespace platform::programs

// SPDX-License-Identifier: MIT
// libFuzzer target over splice's piece reader. The input is cut into up to four pieces, each
// a piece header and its data, put on drive A: under the names splice looks for; the harness
// mends their CRC-32 fields (the header's own always, the data's and the whole archive's as
// the first byte asks) so that inputs get past them. Then splice joins them into OUT on C:.
// A crash, a sanitizer report, a file left beside OUT, a joined file that is not the pieces'
// data in order or not the archive they record, or anything left in OUT after a splice that
// did not join, is a finding.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/cp437.h"
#include "platform/dos/names.h"
#include "platform/programs/common/crc.h"
#include "platform/programs/slicing/piece.h"
#include "platform/programs/slicing/slicing.h"
#include "tests/support/fuzz_machine.h"

namespace {

namespace fs = std::filesystem;
using namespace platform;

// The first byte's flags.
constexpr std::uint8_t kPieceCount = 0x03;   // pieces, less one
constexpr std::uint8_t kMendData = 0x04;     // each piece's length and CRC-32 as its data has
constexpr std::uint8_t kMendWhole = 0x08;    // the whole archive's length and CRC-32
constexpr std::uint8_t kOwnNumbers = 0x10;   // a piece's file named by its header's number
constexpr std::uint8_t kStaleHeader = 0x20;  // the header's own CRC-32 left as it came

std::uint32_t Crc32Of(const std::string& bytes, std::size_t from, std::size_t length) {
  return programs::Crc32(0, programs::Bytes(bytes.data() + from, length));
}

struct Piece {
  std::string header;  // kPieceHeaderSize bytes
  std::string data;
};

// Input: the flags byte, then for each piece its header, a 16-bit data length and the data.
std::vector<Piece> Cut(const std::uint8_t* data, std::size_t size, std::uint8_t& flags) {
  std::vector<Piece> pieces;
  if (size == 0) return pieces;
  flags = data[0];
  std::size_t at = 1;
  for (int i = 0; i <= (flags & kPieceCount); ++i) {
    Piece piece;
    const std::size_t head = std::min(programs::kPieceHeaderSize, size - at);
    piece.header.assign(reinterpret_cast<const char*>(data + at), head);
    piece.header.resize(programs::kPieceHeaderSize, '\0');
    at += head;
    std::size_t length = 0;
    if (size - at >= 2) length = data[at] | (data[at + 1] << 8);
    at += std::min<std::size_t>(2, size - at);
    length = std::min(length, size - at);
    piece.data.assign(reinterpret_cast<const char*>(data + at), length);
    at += length;
    pieces.push_back(std::move(piece));
  }
  return pieces;
}

void Mend(std::vector<Piece>& pieces, std::uint8_t flags) {
  std::uint32_t whole_crc = 0;
  std::uint64_t whole_length = 0;
  for (const Piece& piece : pieces) {
    whole_crc = programs::Crc32(whole_crc, programs::Bytes(piece.data.data(), piece.data.size()));
    whole_length += piece.data.size();
  }
  for (Piece& piece : pieces) {
    if (flags & kMendData) {
      programs::PutLe(piece.header, programs::piece::kLength, piece.data.size());
      programs::PutLe(piece.header, programs::piece::kCrc,
                      Crc32Of(piece.data, 0, piece.data.size()));
    }
    if (flags & kMendWhole) {
      programs::PutLe(piece.header, programs::piece::kTotalLength, whole_length);
      programs::PutLe(piece.header, programs::piece::kTotalCrc, whole_crc);
    }
    if (!(flags & kStaleHeader))
      programs::PutLe(piece.header, programs::piece::kHeaderCrc,
                      Crc32Of(piece.header, 0, programs::piece::kHeaderCrc.at));
  }
}

// The archive name in the first header (CP437), where it is one a piece may carry.
std::string ArchiveName(const std::vector<Piece>& pieces) {
  const std::string& header = pieces.front().header;
  std::string name = header.substr(programs::piece::kName.at, programs::piece::kName.width);
  name.resize(name.find('\0') == std::string::npos ? name.size() : name.find('\0'));
  return programs::IsPlainArchiveName(name) ? name : "F.LZH";
}

// The file on the drive that DOS finds under the CP437 `name`, in any case.
std::optional<fs::path> Find(const fs::path& drive, const std::string& name) {
  for (const auto& entry : fs::directory_iterator(drive)) {
    const auto host = cp437::FromUtf8(entry.path().filename().string());
    if (host && dos::UpperCase(*host) == dos::UpperCase(name)) return entry.path();
  }
  return std::nullopt;
}

// What a splice that joined must have made, and under which name: the data of pieces 1, 2,
// ... up to the one that says it is the last, as their files on A: hold them, named after
// the first piece's archive, and the whole archive they record.
std::optional<std::pair<std::string, std::string>> Expected(const fs::path& drive,
                                                            const std::string& name) {
  const auto first_file = Find(drive, programs::PieceName(name, 1));
  if (!first_file) return std::nullopt;
  std::string joined;
  std::optional<programs::PieceHeader> first;
  for (int number = 1; number <= programs::kMaxPieces; ++number) {
    const auto file =
        number == 1 ? first_file : Find(drive, programs::PieceName(first->archive_name, number));
    if (!file) return std::nullopt;
    const std::string bytes = testing::ReadHostFile(*file);
    const auto header = programs::DecodePieceHeader(programs::Bytes(bytes.data(), bytes.size()));
    if (!header || header->number != number) return std::nullopt;
    if (!first) first = header;
    joined += bytes.substr(programs::kPieceHeaderSize);
    if (header->last) {
      if (joined.size() != first->total_length ||
          Crc32Of(joined, 0, joined.size()) != first->total_crc)
        return std::nullopt;
      return std::make_pair(cp437::ToUtf8(dos::UpperCase(first->archive_name)), joined);
    }
  }
  return std::nullopt;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static testing::FuzzMachine machine("splice-fuzz", {{'A', true}, {'C', false}});
  const fs::path a = machine.Folder('A'), c = machine.Folder('C');
  std::uint8_t flags = 0;
  std::vector<Piece> pieces = Cut(data, size, flags);
  if (pieces.empty()) return 0;
  Mend(pieces, flags);
  const std::string name = ArchiveName(pieces);
  fs::remove_all(a);
  fs::create_directories(a);
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    const Piece& piece = pieces[i];
    int number = static_cast<int>(i + 1);
    if (flags & kOwnNumbers) {
      const auto header =
          programs::DecodePieceHeader(programs::Bytes(piece.header.data(), piece.header.size()));
      if (header) number = header->number;
    }
    std::ofstream(a / cp437::ToUtf8(programs::PieceName(name, number)),
                  std::ios::binary | std::ios::trunc)
        << piece.header << piece.data;
  }
  fs::remove_all(c / "OUT");
  fs::create_directories(c / "OUT");
  machine.dos().ChangeDirectory("C:\\OUT");
  // Yes to each question, then Esc, so that splice asking for a piece that never comes ends.
  testing::FuzzConsole console("Y", 12, "\x1b");
  const int status = machine.Run(programs::Splice, "splice", "A:", console);
  machine.dos().ChangeDirectory("C:\\");
  for (const auto& entry : fs::directory_iterator(c))
    if (entry.path().filename() != "OUT") __builtin_trap();
  std::vector<fs::path> written;
  for (const auto& entry : fs::directory_iterator(c / "OUT")) written.push_back(entry.path());
  if (status != 0) {
    if (!written.empty()) __builtin_trap();
    return 0;
  }
  if (written.size() != 1) __builtin_trap();
  const auto expected = Expected(a, name);
  if (!expected || written.front().filename() != expected->first ||
      testing::ReadHostFile(written.front()) != expected->second)
    __builtin_trap();
  return 0;
}

// SPDX-License-Identifier: MIT
// slice: writes the archive onto the diskette in the drive and, as far as needed, onto
// further ones, each piece filling the diskette's free space.
#include <algorithm>
#include <vector>

#include "platform/dos/new_file.h"
#include "platform/dos/same_file.h"
#include "platform/programs/common/crc.h"
#include "platform/programs/common/dos_file.h"
#include "platform/programs/common/messages.h"
#include "platform/programs/slicing/piece.h"
#include "platform/programs/slicing/slice_common.h"
#include "platform/programs/slicing/slicing.h"
#include "platform/shell/exit_codes.h"
#include "platform/shell/progress_line.h"

namespace platform::programs {

namespace {

namespace exitcode = shell::exitcode;

// A diskette with less room than this for data is taken as full.
constexpr std::uint64_t kSmallestPiece = 512;
constexpr std::size_t kWriteBlock = 32768;

// Writes one piece; false when the diskette had no room after all. A piece that fails is
// removed from the diskette it was written to, or named when that diskette is not given back.
bool WritePiece(shell::ProgramContext& context, DosFile& archive, const std::string& path,
                PieceHeader header, std::uint64_t offset) {
  std::vector<char> data(header.length);
  archive.Seek(offset);
  archive.ReadFull(data);
  header.crc = Crc32(0, Bytes(data.data(), data.size()));
  try {
    dos::NewFile out = dos::NewFile::Create(context.dos, path);
    try {
      const bool slow =
          context.dos.OnSlowMedium(out.handle()) || context.dos.OnSlowMedium(archive.handle());
      shell::ProgressLine progress(slow ? &context.console : nullptr, context.timer,
                                   "Writing " + PieceName(header.archive_name, header.number),
                                   kPieceHeaderSize + data.size());
      out.Write(EncodePieceHeader(header));
      progress.Add(kPieceHeaderSize);
      // In blocks, as a disk is written: each one goes to this piece's diskette or fails.
      for (std::size_t at = 0; at < data.size(); at += kWriteBlock) {
        const std::size_t block = std::min(kWriteBlock, data.size() - at);
        out.Write(std::string_view(data.data() + at, block));
        progress.Add(block);
      }
      out.Keep();
    } catch (const DosError&) {
      if (!out.Discard()) Say(context, "Partial file left: " + out.LeftBehind());
      throw;
    }
  } catch (const DosError& error) {
    // A full disk or a full root directory: another diskette is asked for.
    if (error.code() != doserr::kDiskFull && error.code() != doserr::kAccessDenied) throw;
    return false;
  }
  return true;
}

}  // namespace

int Slice(shell::ProgramContext& context) {
  const auto words = SplitWords(context.tail);
  if (words.size() != 2 || !DriveOf(words[1])) {
    Say(context, "Usage: slice NAME.LZH A:");
    return exitcode::kUsage;
  }
  const char drive = *DriveOf(words[1]);
  try {
    DosFile archive = DosFile::Open(context.dos, words[0]);
    // The name DOS lists, which splice finds the pieces by: a long name's 8.3 alias.
    const std::string name = context.dos.Stat(words[0])->name;
    const FileChecksum whole = Measure(archive);
    std::uint64_t offset = 0;
    int number = 1;
    for (;;) {
      std::uint64_t room = 0;
      bool ready = true;
      try {
        room = FreeBytes(context.dos, drive);
      } catch (const DosError& error) {
        if (error.code() != doserr::kNotReady) throw;
        ready = false;
      }
      if (room >= kPieceHeaderSize + kSmallestPiece ||
          room >= kPieceHeaderSize + whole.length - offset) {
        PieceHeader header;
        header.archive_name = name;
        header.number = number;
        header.length = static_cast<std::uint32_t>(
            std::min<std::uint64_t>({whole.length - offset, room - kPieceHeaderSize, 0x7FFFFFFFu}));
        header.last = offset + header.length == whole.length;
        header.total_length = whole.length;
        header.total_crc = whole.crc;
        const std::string path = std::string(1, drive) + ":\\" + PieceName(name, number);
        if (dos::SameFile(context.dos, words[0], path)) {
          Say(context, "File cannot be copied onto itself");
          return exitcode::kFailed;
        }
        if (WritePiece(context, archive, path, header, offset)) {
          Say(context,
              "Writing " + PieceName(name, number) + " to drive " + std::string(1, drive) + ":");
          offset += header.length;
          if (header.last) break;
          if (++number > kMaxPieces) {
            Say(context, "Too many pieces: " + name + " not sliced whole");
            return exitcode::kTooManyPieces;
          }
        } else {
          Say(context, "No room on the diskette in drive " + std::string(1, drive) + ":");
        }
      } else {
        Say(context,
            std::string(ready ? "No room on the diskette in drive " : "Not ready: drive ") +
                std::string(1, drive) + ":");
      }
      // Named by the piece it is for: the program counts its diskettes its own way.
      if (!AskForDiskette(context, "Insert the next diskette for " + PieceName(name, number) +
                                       " in drive " + std::string(1, drive) +
                                       ": and press any key...")) {
        Say(context, "Slice abandoned: " + name + " not sliced whole");
        return exitcode::kAbandoned;
      }
    }
    Say(context,
        name + " sliced into " + std::to_string(number) + (number == 1 ? " piece" : " pieces"));
  } catch (const DosError& error) {
    Say(context, DosMessage(error));
    return ExitCodeOf(error);
  }
  return exitcode::kDone;
}

}  // namespace platform::programs

// SPDX-License-Identifier: MIT
// splice: joins the archive whose first piece is in the drive into its 8.3 name in the current
// directory, asking for each further piece; a wrong, repeated or damaged piece is named and
// refused, an existing file is replaced only when the user says so, and nothing joined is left
// behind when the user gives up.
#include <algorithm>
#include <vector>

#include "platform/core/outcome.h"
#include "platform/dos/names.h"
#include "platform/dos/same_file.h"
#include "platform/programs/common/crc.h"
#include "platform/programs/common/dos_file.h"
#include "platform/programs/common/messages.h"
#include "platform/programs/common/temp_file.h"
#include "platform/programs/slicing/piece.h"
#include "platform/programs/slicing/slice_common.h"
#include "platform/programs/slicing/slicing.h"
#include "platform/shell/ask_letter.h"
#include "platform/shell/exit_codes.h"
#include "platform/shell/progress_line.h"

namespace platform::programs {

namespace {

namespace exitcode = shell::exitcode;

constexpr std::size_t kBuffer = 1 << 16;

std::optional<PieceHeader> ReadHeader(DosFile& file) {
  std::vector<char> raw(kPieceHeaderSize);
  if (file.ReadFull(raw) != raw.size()) return std::nullopt;
  return DecodePieceHeader(Bytes(raw.data(), raw.size()));
}

class Joiner {
 public:
  Joiner(shell::ProgramContext& context, char drive, PieceHeader first, const std::string& target,
         DosFile& out)
      : context_(context), drive_(drive), first_(std::move(first)), target_(target), out_(out) {}

  // Appends piece `number` from the diskette in the drive: whether it was the last piece, or
  // why it was refused.
  Outcome<bool> AppendPiece(int number) {
    const std::string wanted = PieceName(first_.archive_name, number);
    const std::string path = std::string(1, drive_) + ":\\" + wanted;
    try {
      if (!context_.dos.Stat(path))
        return Refusal{wanted + " is not on this diskette" + OtherPieces()};
      if (dos::SameFile(context_.dos, path, target_))
        return Refusal{wanted + " cannot be joined onto itself"};
      DosFile in = DosFile::Open(context_.dos, path);
      const auto header = ReadHeader(in);
      if (auto mismatch = PieceMismatch(first_, header, number, wanted)) return Refusal{*mismatch};
      std::uint32_t whole = whole_crc_;
      if (!Append(in, *header, wanted, whole)) {
        out_.Seek(position_);
        return Refusal{wanted + " is damaged"};
      }
      position_ += header->length;
      whole_crc_ = whole;
      return header->last;
    } catch (const DosError& error) {
      if (error.code() == doserr::kDiskFull) throw;
      return Refusal{wanted + ": " + DosMessage(error)};
    }
  }

  // Whether the joined file is the whole archive the pieces record, its length and CRC-32.
  bool JoinedWhole() {
    return position_ == first_.total_length && whole_crc_ == first_.total_crc &&
           out_.Size() == position_;
  }

 private:
  // Writes the piece's data at the joined file's end, carrying the whole file's CRC-32 in
  // `whole`; false when it is not the data its header records. No more than the recorded
  // length is ever written, so a damaged piece taken again later leaves nothing behind.
  bool Append(DosFile& in, const PieceHeader& header, const std::string& name,
              std::uint32_t& whole) {
    const bool slow =
        context_.dos.OnSlowMedium(in.handle()) || context_.dos.OnSlowMedium(out_.handle());
    shell::ProgressLine progress(slow ? &context_.console : nullptr, context_.timer,
                                 "Reading " + name, header.length);
    std::uint32_t crc = 0;
    std::uint64_t left = header.length;
    std::vector<char> buffer(kBuffer);
    while (left > 0) {
      const std::size_t n =
          in.ReadFull(std::span<char>(buffer.data(), std::min<std::uint64_t>(left, kBuffer)));
      if (n == 0) return false;
      crc = Crc32(crc, Bytes(buffer.data(), n));
      whole = Crc32(whole, Bytes(buffer.data(), n));
      out_.Write(std::string_view(buffer.data(), n));
      progress.Add(n);
      left -= n;
    }
    char extra = 0;
    return crc == header.crc && in.Read(std::span<char>(&extra, 1)) == 0;
  }

  // Which pieces of this archive the diskette holds instead, if any.
  std::string OtherPieces() {
    const std::string first = PieceName(first_.archive_name, 1);
    const std::string pattern =
        std::string(1, drive_) + ":\\" + first.substr(0, first.size() - 2) + "??";
    std::string found;
    for (const dos::DirEntry& entry : context_.dos.Find(pattern, 0))
      found += (found.empty() ? "" : ", ") + entry.name;
    return found.empty() ? std::string() : " (it holds " + found + ")";
  }

  shell::ProgramContext& context_;
  char drive_;
  PieceHeader first_;
  const std::string& target_;
  DosFile& out_;
  std::uint64_t position_ = 0;
  std::uint32_t whole_crc_ = 0;
};

// The name of the first piece of the archive `name` (its extension dropped) on the diskette,
// or of the first archive listed when the name is empty.
Outcome<std::string> FindFirstPiece(shell::ProgramContext& context, char drive,
                                    const std::string& name) {
  const std::string wanted = (name.empty() ? "*" : name.substr(0, name.find('.'))) + ".L01";
  const auto found = context.dos.Find(std::string(1, drive) + ":\\" + wanted, 0);
  if (found.empty())
    return Refusal{"No first piece (" + wanted + ") on the diskette in drive " +
                   std::string(1, drive) + ":"};
  return found.front().name;
}

Outcome<PieceHeader> ReadFirstPiece(shell::ProgramContext& context, char drive,
                                    const std::string& piece) {
  DosFile in = DosFile::Open(context.dos, std::string(1, drive) + ":\\" + piece);
  auto header = ReadHeader(in);
  if (!header || header->number != 1) return Refusal{piece + " is not a first piece"};
  return *header;
}

// Asked when the joined file's name is taken in the current directory.
bool Overwrite(shell::ProgramContext& context, const std::string& target) {
  context.console.Write(target + " exists. Overwrite? [Y/N] ");
  return shell::AskLetter(context.console, "YN") == 'Y';
}

}  // namespace

int Splice(shell::ProgramContext& context) {
  const auto words = SplitWords(context.tail);
  if (words.empty() || words.size() > 2 || !DriveOf(words[0])) {
    Say(context, "Usage: splice A: [NAME]");
    return exitcode::kUsage;
  }
  const char drive = *DriveOf(words[0]);
  try {
    const auto piece = FindFirstPiece(context, drive, words.size() > 1 ? words[1] : "");
    if (!piece) {
      Say(context, piece.refusal());
      return exitcode::kNothingFound;
    }
    const auto first = ReadFirstPiece(context, drive, *piece);
    if (!first) {
      Say(context, first.refusal());
      return exitcode::kDamaged;
    }
    // A plain 8.3 name, so always in the current directory.
    const std::string target = dos::UpperCase(first->archive_name);
    const std::string not_joined = "Splice abandoned: " + target + " not joined";
    const bool replace = context.dos.Stat(target).has_value();
    const std::string first_piece = PieceName(first->archive_name, 1);
    if (replace &&
        dos::SameFile(context.dos, target, std::string(1, drive) + ":\\" + first_piece)) {
      Say(context, first_piece + " cannot be joined onto itself");
      return exitcode::kFailed;
    }
    if (replace && !Overwrite(context, target)) {
      Say(context, not_joined);
      return exitcode::kAbandoned;
    }
    // Removed on every way out unless it is put in place.
    TempFile temp(context.dos, "");
    Joiner joiner(context, drive, *first, target, temp.file());
    bool last = false;
    for (int number = 1; !last;) {
      const Outcome<bool> appended = joiner.AppendPiece(number);
      if (appended) {
        last = *appended;
        Say(context, "Joined " + PieceName(first->archive_name, number));
        if (last) break;
        ++number;
      } else {
        Say(context, appended.refusal());
      }
      if (!AskForDiskette(context, "Insert diskette with " +
                                       PieceName(first->archive_name, number) + " in drive " +
                                       std::string(1, drive) + ":, any key (Esc: give up)...")) {
        break;
      }
    }
    if (!last) {
      Say(context, not_joined);
      return exitcode::kAbandoned;
    }
    if (!joiner.JoinedWhole()) {
      Say(context, target + " does not match its pieces' record: not joined");
      return exitcode::kDamaged;
    }
    temp.PutInPlace(target);
    Say(context, target + " joined");
  } catch (const DosError& error) {
    Say(context, DosMessage(error));
    return ExitCodeOf(error);
  }
  return exitcode::kDone;
}

}  // namespace platform::programs

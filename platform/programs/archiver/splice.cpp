// splice: joins the archive whose first piece is in the drive into NAME.LZH in the current
// directory, asking for each further piece; a wrong, repeated or damaged piece is named and
// refused, and nothing joined is left behind when the user gives up.
#include <algorithm>
#include <vector>

#include "platform/programs/archiver/crc.h"
#include "platform/programs/archiver/dos_file.h"
#include "platform/programs/archiver/lha_command.h"
#include "platform/programs/archiver/piece.h"
#include "platform/programs/archiver/slice_common.h"
#include "platform/programs/archiver/slicing.h"

namespace platform::programs {

namespace {

constexpr std::string_view kTempName = "SPLICE.$$$";
constexpr std::size_t kBuffer = 1 << 16;

std::optional<PieceHeader> ReadHeader(DosFile& file) {
  std::vector<char> raw(kPieceHeaderSize);
  if (file.ReadFull(raw) != raw.size()) return std::nullopt;
  return DecodePieceHeader(Bytes(raw.data(), raw.size()));
}

class Joiner {
 public:
  Joiner(shell::ProgramContext& context, char drive, PieceHeader first, DosFile& out)
      : context_(context), drive_(drive), first_(std::move(first)), out_(out) {}

  // Appends piece `number` from the diskette in the drive; an empty text when it did, else
  // why it was refused.
  std::string Take(int number, bool& last) {
    const std::string wanted = PieceName(first_.archive_name, number);
    const std::string path = std::string(1, drive_) + ":\\" + wanted;
    try {
      if (!context_.dos.Stat(path)) return wanted + " is not on this diskette" + OtherPieces();
      DosFile in = DosFile::Open(context_.dos, path);
      const auto header = ReadHeader(in);
      if (!header) return wanted + " is damaged";
      if (header->archive_name != first_.archive_name || header->total_length != first_.total_length ||
          header->total_crc != first_.total_crc) {
        return wanted + " belongs to another copy of " + first_.archive_name;
      }
      if (header->number != number) return wanted + " holds piece " + std::to_string(header->number);
      const std::uint64_t start = position_;
      std::uint32_t crc = 0;
      std::uint64_t length = 0;
      std::vector<char> buffer(kBuffer);
      while (std::size_t n = in.Read(buffer)) {
        crc = Crc32(crc, Bytes(buffer.data(), n));
        length += n;
        out_.Write(std::string_view(buffer.data(), n));
        position_ += n;
        high_water_ = std::max(high_water_, position_);
      }
      if (length != header->length || crc != header->crc) {
        position_ = start;
        out_.Seek(start);
        return wanted + " is damaged";
      }
      last = header->last;
      return {};
    } catch (const DosError& error) {
      if (error.code() == doserr::kDiskFull) throw;
      return wanted + ": " + DosMessage(error);
    }
  }

  std::uint64_t position() const { return position_; }
  std::uint64_t high_water() const { return high_water_; }

 private:
  // Which pieces of this archive the diskette holds instead, if any.
  std::string OtherPieces() {
    const std::string first = PieceName(first_.archive_name, 1);
    const std::string pattern = std::string(1, drive_) + ":\\" + first.substr(0, first.size() - 2) + "??";
    std::string found;
    for (const dos::DirEntry& entry : context_.dos.Find(pattern, 0)) found += (found.empty() ? "" : ", ") + entry.name;
    return found.empty() ? std::string() : " (it holds " + found + ")";
  }

  shell::ProgramContext& context_;
  char drive_;
  PieceHeader first_;
  DosFile& out_;
  std::uint64_t position_ = 0;
  std::uint64_t high_water_ = 0;
};

std::optional<PieceHeader> FirstPiece(shell::ProgramContext& context, char drive, std::string& problem) {
  const std::string pattern = std::string(1, drive) + ":\\*.L01";
  const auto found = context.dos.Find(pattern, 0);
  if (found.empty()) {
    problem = "No first piece (*.L01) on the diskette in drive " + std::string(1, drive) + ":";
    return std::nullopt;
  }
  DosFile in = DosFile::Open(context.dos, std::string(1, drive) + ":\\" + found.front().name);
  auto header = ReadHeader(in);
  if (!header || header->number != 1) {
    problem = found.front().name + " is not a first piece";
    return std::nullopt;
  }
  return header;
}

// The joined file against the whole archive's length and CRC-32 that the pieces record.
bool WholeMatches(shell::ProgramContext& context, const std::string& path, const PieceHeader& first) {
  DosFile in = DosFile::Open(context.dos, path);
  const FileChecksum sum = Measure(in);
  return sum.length == first.total_length && sum.crc == first.total_crc;
}

}  // namespace

int RunSplice(shell::ProgramContext& context) {
  const auto words = SplitWords(context.tail);
  if (words.size() != 1 || !DriveOf(words[0])) {
    Say(context, "Usage: splice A:");
    return 1;
  }
  const char drive = *DriveOf(words[0]);
  const std::string temp(kTempName);
  try {
    std::string problem;
    const auto first = FirstPiece(context, drive, problem);
    if (!first) {
      Say(context, problem);
      return 1;
    }
    bool joined = false;
    {
      DosFile out = DosFile::Create(context.dos, temp);
      Joiner joiner(context, drive, *first, out);
      bool last = false;
      for (int number = 1; !last;) {
        problem = joiner.Take(number, last);
        if (problem.empty()) {
          Say(context, "Joined " + PieceName(first->archive_name, number));
          if (last) break;
          ++number;
        } else {
          Say(context, problem);
        }
        if (!AskForDiskette(context, "Insert diskette with " + PieceName(first->archive_name, number) + " in drive " +
                                         std::string(1, drive) + ":, any key (Esc: give up)...")) {
          break;
        }
      }
      joined = last;
      out.Close();
      if (joined && joiner.high_water() > joiner.position()) CutFile(context.dos, temp, joiner.position());
    }
    if (!joined) {
      context.dos.Delete(temp);
      Say(context, "Splice abandoned: " + first->archive_name + " not joined");
      return 1;
    }
    if (!WholeMatches(context, temp, *first)) {
      context.dos.Delete(temp);
      Say(context, first->archive_name + " does not match its pieces' record: not joined");
      return 1;
    }
    context.dos.Rename(temp, first->archive_name, true);
    Say(context, first->archive_name + " joined");
  } catch (const DosError& error) {
    if (context.dos.Stat(temp)) context.dos.Delete(temp);
    Say(context, DosMessage(error));
    return 1;
  } catch (...) {
    if (context.dos.Stat(temp)) context.dos.Delete(temp);
    throw;
  }
  return 0;
}

}  // namespace platform::programs

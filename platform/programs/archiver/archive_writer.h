// SPDX-License-Identifier: MIT
// lha a's writer: members in order into the archive file beside the archive.
#pragma once

#include <deque>
#include <string>

#include "platform/programs/archiver/add_stream.h"
#include "platform/programs/archiver/archive_progress.h"
#include "platform/programs/archiver/lha_command.h"
#include "platform/programs/archiver/lzh_header.h"
#include "platform/programs/common/dos_file.h"

namespace platform::programs::add {

// Writes the archive file in order: member headers are written first and completed when the
// member's data is whole. The files' bytes are counted in `progress` as their data reaches the
// file; onto a slow medium it is written in small blocks, so that the count moves.
class ArchiveWriter {
 public:
  ArchiveWriter(shell::ProgramContext& context, DosFile& file, ArchiveProgress& progress)
      : context_(context), file_(file), progress_(progress) {}

  // Appends at the current position; written to the file in large writes.
  void WriteRaw(const std::string& bytes);
  void Flush();
  // The next item of the ordered stream: a member's header, data or end, or a message.
  void Take(Item& item);
  void Finish();

  std::uint64_t position() const { return position_; }
  std::uint64_t high_water() const { return high_water_; }
  int written() const { return written_; }
  // Files that were to be archived and are not: unreadable, changed while read, too large.
  int not_archived() const { return not_archived_; }

 private:
  // A folder or a symbolic link: its header alone (a link's text in its path).
  void NoData(const Source& source);
  // A small file, compressed whole: header and data in one write.
  void Whole(const Source& source, Outcome<WholeFile> read);
  void Report(const MemberHeader& header, const Source& source);
  // A large member: its header's room is kept, and written when the member ends.
  void Begin(std::size_t member, const Source& source);
  void Drop();
  void End(const Source& source, std::uint64_t size, std::uint16_t crc);
  // Writes the member again as it stands, when compressing did not make it smaller.
  bool StoreRaw(const Source& source, std::uint64_t expected_size, std::uint16_t expected_crc);
  // Appends `data`, which holds `bytes` of a file (none of it when the file is given up).
  void Append(const std::string& data, std::uint64_t bytes);
  // The file holds what was written up to `position`: the files' bytes in it are counted.
  void Reached(std::uint64_t position);

  // Data not in the file yet that holds files' bytes: from `begin` to `end`, `bytes` of them,
  // `counted` of those counted already.
  struct Share {
    std::uint64_t begin = 0;
    std::uint64_t end = 0;
    std::uint64_t bytes = 0;
    std::uint64_t counted = 0;
  };

  shell::ProgramContext& context_;
  DosFile& file_;
  ArchiveProgress& progress_;
  std::uint64_t position_ = 0;
  std::uint64_t high_water_ = 0;
  bool open_ = false;
  std::size_t current_ = 0;
  std::uint64_t start_ = 0;
  std::uint64_t data_start_ = 0;
  MemberHeader header_;
  BitStream bits_;
  int written_ = 0;
  int not_archived_ = 0;
  std::string pending_;
  std::deque<Share> shares_;
};

}  // namespace platform::programs::add

// SPDX-License-Identifier: MIT
#include "platform/machine/box_contents.h"

#include <algorithm>
#include <cstdio>
#include <set>

#include "platform/dos/host_time.h"
#include "platform/dos/names.h"
#include "platform/programs/archiver/lzh_reader.h"
#include "platform/programs/common/crc.h"

namespace platform {
namespace {

using programs::PieceHeader;

// Catalogues the diskettes of a box once, at construction, and answers from that list which
// backups they hold. The open volumes stay with the list, so file contents can be fetched later by
// name. Join takes a whole archive if there is one and otherwise strings the pieces together
// through PieceData; Check runs Join and then decodes the result in memory. Media and archive
// failures come back as words for the user, in a Refusal or a BackupCheck.
constexpr std::string_view kArchiveExtension = ".LZH";
constexpr std::string_view kControlCopy = "QUELMARC.DAT";

std::string Extension(const std::string& name) {
  const std::size_t dot = name.find('.');
  return dot == std::string::npos ? "" : name.substr(dot);
}

std::string Stem(const std::string& name) { return name.substr(0, name.find('.')); }

bool IsArchive(const StoredFileFacts& file) {
  return !file.directory && dos::UpperCase(Extension(file.name)) == kArchiveExtension;
}

// "1,457,664"
std::string Grouped(std::uint64_t value) {
  std::string digits = std::to_string(value);
  // Works from the right, so an insertion does not shift the places still to come: 1457664 has
  // commas put at 4 and then 1, while 999 starts at 0 and gets none.
  for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3)
    digits.insert(static_cast<std::size_t>(at), ",");
  return digits;
}

// The file's stamp as DOS holds it: "2026-12-23 14:02".
std::string Stamped(std::int64_t unix_time) {
  const dos::FileStamp stamp = dos::StampOfUnix(unix_time);
  char text[24];
  // A DOS date packs the years since 1980 above four bits of month and five of day: 23959 >> 9 is
  // 46, so 2026, and the rest gives 12 and 23. The seconds are left out.
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d", 1980 + (stamp.date >> 9),
                (stamp.date >> 5) & 15, stamp.date & 31, stamp.time >> 11, (stamp.time >> 5) & 63);
  return text;
}

std::string Padded(std::string text, std::size_t width) {
  if (text.size() < width) text.resize(width, ' ');
  return text;
}

// The whole content of an open stored file, or nothing when the medium fails beneath it.
std::optional<std::string> ReadAll(dos::StoredFile& file) {
  std::string bytes;
  char buffer[1 << 15];
  // Only a read of zero bytes ends the file; a short read just goes round again. A failure
  // discards what was gathered, so no partial content is returned.
  for (;;) {
    const dos::Moved moved = file.Read(buffer);
    if (moved.failed) return std::nullopt;
    if (moved.bytes == 0) return bytes;
    bytes.append(buffer, moved.bytes);
  }
}

// Reads a file of the root folder. A `limit` of 0 means the whole file; otherwise one read of at
// most `limit` bytes is made, and the result is shorter when that read yields less.
std::optional<std::string> ReadStored(dos::Storage& storage, const std::string& name,
                                      std::size_t limit) {
  const auto walked = storage.Walk({name});
  if (!walked.ok() || !walked->entry) return std::nullopt;
  auto file = storage.Open(walked->entry->place, dos::Access::kRead);
  if (!file.ok()) return std::nullopt;
  if (limit == 0) return ReadAll(**file);
  std::string bytes(limit, '\0');
  const dos::Moved moved = (*file)->Read(bytes);
  if (moved.failed) return std::nullopt;
  bytes.resize(moved.bytes);
  return bytes;
}

// Gives back as much as could be learned: without a volume only the info, and without a readable
// root the free space but no files. Describe tells the first case by the empty `volume`.
DisketteContents ReadDiskette(const diskette::DisketteBox& box, diskette::DisketteInfo info) {
  DisketteContents contents;
  contents.info = std::move(info);
  contents.volume = box.Open(contents.info);
  if (!contents.volume) return contents;
  dos::Storage& storage = *contents.volume->storage;
  const dos::DiskFree free = storage.FreeSpace();
  // Each factor is widened before multiplying, so the product is formed in 64 bits: 2847 free
  // clusters of one 512-byte sector make 1457664.
  contents.free_bytes = static_cast<std::uint64_t>(free.free_clusters) *
                        static_cast<std::uint64_t>(free.sectors_per_cluster) *
                        static_cast<std::uint64_t>(free.bytes_per_sector);
  const auto root = storage.Walk({});
  if (!root.ok()) return contents;
  const auto entries = storage.List(root->folder);
  if (!entries.ok()) return contents;
  for (const dos::StoredEntry& entry : *entries) {
    StoredFileFacts file;
    file.name = entry.short_name;
    file.directory = entry.directory;
    // When Stat gives nothing, the entry is still listed, with size and time left at 0.
    if (const auto stat = storage.Stat(entry.place)) {
      file.size = stat->size;
      file.unix_time = stat->unix_time;
    }
    const std::string extension = dos::UpperCase(Extension(file.name));
    // Only names with an extension of the form .Lnn are opened, which spares reading the start of
    // every file. The length test comes first, as it guards the indexing; ".LZH" drops out because
    // Z is no digit.
    if (!file.directory && extension.size() == 4 && extension[1] == 'L' &&
        std::isdigit(static_cast<unsigned char>(extension[2])) &&
        std::isdigit(static_cast<unsigned char>(extension[3]))) {
      if (const auto start = ReadStored(storage, file.name, programs::kPieceHeaderSize))
        file.piece = programs::DecodePieceHeader(programs::Bytes(start->data(), start->size()));
    }
    contents.files.push_back(std::move(file));
  }
  return contents;
}

// Name, total length and total CRC together identify an archive, so pieces of two different
// backups with the same name are not counted as one set.
bool SameArchive(const PieceHeader& a, const PieceHeader& b) {
  return a.archive_name == b.archive_name && a.total_length == b.total_length &&
         a.total_crc == b.total_crc;
}

// NOIS1223 of "nois1223" or "NOIS1223.LZH".
std::string BackupName(const std::string& name) { return dos::UpperCase(Stem(name)); }

}  // namespace

BoxContents::BoxContents(const diskette::DisketteBox& box) {
  for (diskette::DisketteInfo& info : box.List())
    diskettes_.push_back(ReadDiskette(box, std::move(info)));
}

std::vector<std::string> BoxContents::Backups() const {
  // The set does both the sorting and the merging: NOIS1223.LZH on one diskette and pieces
  // recording that archive name on others give a single NOIS1223. Pieces count by the name in
  // their header, not by their file name.
  std::set<std::string> names;
  for (const DisketteContents& diskette : diskettes_)
    for (const StoredFileFacts& file : diskette.files) {
      if (IsArchive(file)) names.insert(BackupName(file.name));
      if (file.piece) names.insert(BackupName(file.piece->archive_name));
    }
  return {names.begin(), names.end()};
}

std::optional<int> BoxContents::PieceCount(const PieceHeader& piece) const {
  for (const DisketteContents& diskette : diskettes_)
    for (const StoredFileFacts& file : diskette.files)
      if (file.piece && file.piece->last && SameArchive(*file.piece, piece))
        return file.piece->number;
  return std::nullopt;
}

std::vector<std::string> BoxContents::Describe(const DisketteContents& diskette) const {
  std::vector<std::string> lines;
  if (!diskette.volume) return {"  cannot be read"};
  for (const StoredFileFacts& file : diskette.files) {
    std::string what;
    if (file.directory) {
      what = "folder";
    } else if (file.piece) {
      const auto count = PieceCount(*file.piece);
      what = file.piece->archive_name + ", piece " + std::to_string(file.piece->number) +
             (count ? " of " + std::to_string(*count) : " (its last piece is not in the box)");
    } else if (IsArchive(file)) {
      what = "backup " + BackupName(file.name) + ", whole";
    } else if (dos::UpperCase(file.name) == kControlCopy) {
      what = "the control file's copy";
    } else {
      what = "other file";
    }
    if (!file.directory)
      what += ", " + Stamped(file.unix_time) + ", " + Grouped(file.size) + " bytes";
    // An 8.3 name takes at most 8 + 1 + 3 = 12 characters, so 13 columns leave a blank after it.
    // The diskette panel strips the two leading blanks, so every line returned here must begin
    // with them.
    lines.push_back("  " + Padded(file.name, 13) + what);
  }
  if (lines.empty()) lines.push_back("  (no files)");
  return lines;
}

Outcome<std::string> BoxContents::Read(const DisketteContents& diskette,
                                       const StoredFileFacts& file) const {
  // The volume must be present. Callers meet this by taking `file` from the diskette's own list,
  // which stays empty without a volume.
  const auto bytes = ReadStored(*diskette.volume->storage, file.name, 0);
  if (!bytes) return Refusal{file.name + " on " + diskette.info.label + " cannot be read"};
  return *bytes;
}

Outcome<std::string> BoxContents::PieceData(const PieceHeader& first, int number) const {
  const std::string wanted = programs::PieceName(first.archive_name, number);
  std::optional<std::string> refused;
  // Goes on past a bad copy, since a sound one may lie on another diskette. Only if none passes is
  // the reason of the first bad copy given.
  for (const DisketteContents& diskette : diskettes_)
    for (const StoredFileFacts& file : diskette.files) {
      if (file.directory || dos::UpperCase(file.name) != wanted) continue;
      const std::string where = wanted + " on " + diskette.info.label;
      // The header is compared before the data is read. The code below dereferences `file.piece`,
      // so it relies on a mismatch being reported for a file without one.
      auto mismatch = programs::PieceMismatch(first, file.piece, number, where);
      if (!mismatch) {
        const auto bytes = Read(diskette, file);
        if (!bytes) {
          mismatch = bytes.refusal();
        } else {
          const std::string data = bytes->substr(programs::kPieceHeaderSize);
          if (data.size() == file.piece->length &&
              programs::Crc32(0, programs::Bytes(data.data(), data.size())) == file.piece->crc)
            return data;
          mismatch = where + " is damaged";
        }
      }
      if (!refused) refused = *mismatch;
    }
  return Refusal{refused.value_or(wanted + " is missing from the box")};
}

Outcome<std::string> BoxContents::Join(const std::string& name) const {
  const std::string backup = BackupName(name);
  // A whole copy first; then the pieces, from a first piece.
  for (const DisketteContents& diskette : diskettes_)
    for (const StoredFileFacts& file : diskette.files)
      if (IsArchive(file) && BackupName(file.name) == backup) return Read(diskette, file);
  std::optional<PieceHeader> first;
  for (const DisketteContents& diskette : diskettes_)
    for (const StoredFileFacts& file : diskette.files)
      if (!first && file.piece && file.piece->number == 1 &&
          BackupName(file.piece->archive_name) == backup)
        first = file.piece;
  if (!first) {
    // Tells a name the box does not know from a backup of which only later pieces are there.
    const std::vector<std::string> backups = Backups();
    if (std::find(backups.begin(), backups.end(), backup) == backups.end())
      return Refusal{"no backup " + backup + " in the box"};
    return Refusal{backup + ".L01 is missing from the box"};
  }
  std::string whole;
  for (int number = 1;; ++number) {
    auto data = PieceData(*first, number);
    if (!data) return Refusal{data.refusal()};
    whole += *data;
    // Without the last piece PieceCount gives nothing, which equals no number, so the loop runs on
    // until PieceData refuses a piece or kMaxPieces is reached. With piece 3 of 3 absent, 1 and 2
    // are joined and the request for 3 is refused.
    if (PieceCount(*first) == number) break;
    if (number == programs::kMaxPieces)
      return Refusal{"the last piece of " + backup + " is missing from the box"};
  }
  // Each piece has passed its own CRC by now; this holds the joined whole against the totals
  // recorded in the first piece.
  if (whole.size() != first->total_length ||
      programs::Crc32(0, programs::Bytes(whole.data(), whole.size())) != first->total_crc)
    return Refusal{first->archive_name + " does not match its pieces' record"};
  return whole;
}

BackupCheck BoxContents::Check(const std::string& name) const {
  BackupCheck check{BackupName(name), false, ""};
  const auto archive = Join(name);
  if (!archive) {
    check.words = archive.refusal();
    return check;
  }
  programs::MemorySource source(*archive);
  std::string member;
  // Says where an error struck: true while data is read, so `member` itself is bad; false while
  // Next reads a header, so the fault lies after `member`, or at the start if that is still empty.
  bool in_member = false;  // the data of `member` is being read, not a header
  int members = 0;
  try {
    programs::LzhReader reader(source);
    programs::MemberInfo info;
    std::vector<char> buffer(1 << 16);
    while (reader.Next(info)) {
      member = info.path;
      in_member = true;
      ++members;
      if (!info.directory && !info.link)
        while (reader.Read(buffer) > 0) {
        }
      in_member = false;
    }
  } catch (const programs::LzhError& error) {
    check.words = in_member        ? "member " + member + " is damaged"
                  : member.empty() ? std::string("its first header is damaged")
                                   : "the header after member " + member + " is damaged";
    check.words += std::string(" (") + error.what() + ")";
    return check;
  }
  check.good = true;
  check.words = "good, " + std::to_string(members) + " member" + (members == 1 ? "" : "s");
  return check;
}

}  // namespace platform

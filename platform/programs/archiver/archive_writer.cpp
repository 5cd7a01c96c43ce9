// SPDX-License-Identifier: MIT
#include "platform/programs/archiver/archive_writer.h"

#include <algorithm>

#include "platform/programs/archiver/lzh_header.h"
#include "platform/programs/archiver/member_names.h"
#include "platform/programs/common/crc.h"
#include "platform/programs/common/messages.h"

namespace platform::programs::add {

namespace {

// The writes onto a slow medium: a real floppy drive takes a third of a second or so for one,
// so the count moves a few times a second.
constexpr std::size_t kSlowBlock = 16384;

}  // namespace

void ArchiveWriter::WriteRaw(const std::string& bytes) {
  pending_ += bytes;
  position_ += bytes.size();
  high_water_ = std::max(high_water_, position_);
  if (pending_.size() >= (progress_.slow() ? kSlowBlock : kFlushBytes)) Flush();
}

void ArchiveWriter::Flush() {
  const std::uint64_t start = position_ - pending_.size();
  const std::size_t block = progress_.slow() ? kSlowBlock : pending_.size();
  for (std::size_t at = 0; at < pending_.size(); at += block) {
    const std::string_view part = std::string_view(pending_).substr(at, block);
    file_.Write(part);
    Reached(start + at + part.size());
  }
  pending_.clear();
}

void ArchiveWriter::Append(const std::string& data, std::uint64_t bytes) {
  shares_.push_back(Share{position_, position_ + data.size(), bytes, 0});
  WriteRaw(data);
  // What is in the file already; all of it for no data.
  Reached(position_ - pending_.size());
}

void ArchiveWriter::Reached(std::uint64_t position) {
  while (!shares_.empty()) {
    Share& share = shares_.front();
    const std::uint64_t written = std::min(position, share.end) - std::min(position, share.begin);
    const std::uint64_t length = share.end - share.begin;
    const std::uint64_t due = length == 0 ? share.bytes : share.bytes * written / length;
    progress_.Count(due - share.counted);
    share.counted = due;
    if (position < share.end) return;
    shares_.pop_front();
  }
}

void ArchiveWriter::NoData(const Source& source) {
  if (!source.note.empty()) Say(context_, source.note);
  MemberHeader header;
  header.method = lzh::kDirectory;
  header.path = source.stored;
  header.unix_time = source.unix_time;
  header.mode = source.mode;
  if (source.link) header.link_target = source.link_target;
  WriteRaw(EncodeLevel2(header));
  ++written_;
  if (source.link)
    Say(context_, "Linking  " + source.display + " -> " + DisplayPath(source.link_target));
}

void ArchiveWriter::Take(Item& item) {
  switch (item.kind) {
    case Item::Kind::kNoData:
      return NoData(*item.source);
    case Item::Kind::kMessage:
      // Every message of the stream tells of a member that is not archived.
      ++not_archived_;
      return Say(context_, item.message);
    case Item::Kind::kWhole:
      return Whole(*item.source, item.whole.get());
    default:
      break;
  }
  const bool begun = open_ && current_ == item.member;
  if (item.kind == Item::Kind::kFailed && !begun) return;
  if (!begun) Begin(item.member, *item.source);
  if (item.kind == Item::Kind::kPiece) {
    bits_.Append(item.bits.get());
    Append(bits_.TakeBytes(), item.size);
  } else if (item.kind == Item::Kind::kEnd) {
    End(*item.source, item.size, item.crc);
  } else {
    Drop();
  }
}

void ArchiveWriter::Whole(const Source& source, Outcome<WholeFile> read) {
  if (!read) {
    ++not_archived_;
    Append({}, source.size);
    return Say(context_, read.refusal());
  }
  WholeFile& whole = *read;
  MemberHeader header;
  header.path = source.stored;
  header.unix_time = source.unix_time;
  header.mode = source.mode;
  header.original_size = static_cast<std::uint32_t>(whole.size);
  header.crc = whole.crc;
  std::string data;
  if (whole.stored) {
    header.method = lzh::kStored;
    data.assign(whole.raw.begin(), whole.raw.end());
  } else {
    data = whole.bits.Finish();
  }
  header.packed_size = static_cast<std::uint32_t>(data.size());
  Append(EncodeLevel2(header) + data, source.size);
  ++written_;
  Report(header, source);
}

void ArchiveWriter::Report(const MemberHeader& header, const Source& source) {
  if (!source.note.empty()) Say(context_, source.note);
  Say(context_, (header.method == lzh::kStored ? "Storing  " : "Freezing ") + source.display);
}

void ArchiveWriter::Finish() {
  WriteRaw(std::string(1, kEndOfArchive));
  Flush();
}

void ArchiveWriter::Begin(std::size_t member, const Source& source) {
  current_ = member;
  open_ = true;
  start_ = position_;
  header_.path = source.stored;
  header_.unix_time = source.unix_time;
  header_.mode = source.mode;
  bits_ = BitStream();
  WriteRaw(std::string(Level2Size(header_), '\0'));
  data_start_ = position_;
}

void ArchiveWriter::Drop() {
  open_ = false;
  Flush();
  position_ = start_;
  file_.Seek(position_);
}

void ArchiveWriter::End(const Source& source, std::uint64_t size, std::uint16_t crc) {
  WriteRaw(bits_.Finish());
  std::uint64_t packed = position_ - data_start_;
  header_.method = lzh::kLh5;
  if (packed >= size) {
    header_.method = lzh::kStored;
    if (!StoreRaw(source, size, crc)) {
      ++not_archived_;
      return Drop();
    }
    packed = size;
  }
  header_.packed_size = static_cast<std::uint32_t>(packed);
  header_.original_size = static_cast<std::uint32_t>(size);
  header_.crc = crc;
  Flush();
  file_.Seek(start_);
  file_.Write(EncodeLevel2(header_));
  position_ = data_start_ + packed;
  file_.Seek(position_);
  open_ = false;
  ++written_;
  Report(header_, source);
}

bool ArchiveWriter::StoreRaw(const Source& source, std::uint64_t expected_size,
                             std::uint16_t expected_crc) {
  Flush();
  file_.Seek(data_start_);
  position_ = data_start_;
  std::uint16_t crc = 0;
  std::uint64_t size = 0;
  try {
    DosFile in = DosFile::Open(context_.dos, source.dos_path);
    std::string buffer(kCopyBytes, '\0');
    while (std::size_t n = in.ReadFull(buffer)) {
      crc = Crc16(crc, Bytes(buffer.data(), n));
      size += n;
      WriteRaw(buffer.substr(0, n));
    }
  } catch (const DosError& error) {
    if (error.code() == doserr::kDiskFull) throw;
    Say(context_, DosMessage(error) + ": not archived");
    return false;
  }
  if (size != expected_size || crc != expected_crc) {
    Say(context_, source.display + " changed while it was read, not archived");
    return false;
  }
  return true;
}

}  // namespace platform::programs::add

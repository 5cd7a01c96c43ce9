// SPDX-License-Identifier: MIT
#include "platform/programs/archiver/lzh_reader.h"

#include <lhasa.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/programs/archiver/lh5_decoder.h"
#include "platform/programs/archiver/lzh_header.h"
#include "platform/programs/common/crc.h"

namespace platform::programs {

std::size_t MemorySource::ReadAt(std::uint64_t offset, std::span<char> buffer) {
  if (offset >= bytes_.size()) return 0;
  const std::size_t n = std::min<std::size_t>(buffer.size(), bytes_.size() - offset);
  std::memcpy(buffer.data(), bytes_.data() + offset, n);
  return n;
}

// liblhasa's reader over a ByteSource: the library reads sequentially through callbacks
// from a position of its own.
struct LzhReader::Library {
  explicit Library(ByteSource& bytes) : source(bytes) {
    stream = lha_input_stream_new(&kCallbacks, this);
    reader = stream != nullptr ? lha_reader_new(stream) : nullptr;
    // Folders come once, as they stand in the archive; their times are set by the caller.
    if (reader != nullptr) lha_reader_set_dir_policy(reader, LHA_READER_DIR_PLAIN);
  }
  ~Library() {
    if (reader != nullptr) lha_reader_free(reader);
    if (stream != nullptr) lha_input_stream_free(stream);
  }
  Library(const Library&) = delete;
  Library& operator=(const Library&) = delete;

  // The library asks for a few bytes at a time: they come from a buffer of larger reads, as
  // large after a skip as DOS reads ahead anyway (the headers of the small members after it
  // come with it), growing while the reading goes on (a member's data).
  static int Read(void* self, void* buffer, std::size_t length) {
    auto* library = static_cast<Library*>(self);
    try {
      auto* out = static_cast<char*>(buffer);
      std::size_t done = 0;
      while (done < length) {
        if (library->cursor == library->filled && !library->Refill()) break;
        const std::size_t n = std::min(length - done, library->filled - library->cursor);
        std::memcpy(out + done, library->buffer.data() + library->cursor, n);
        library->cursor += n;
        done += n;
      }
      return static_cast<int>(done);
    } catch (...) {
      // A failing medium reads as damaged data; the caller's own checks report it.
      return -1;
    }
  }
  static int Skip(void* self, std::size_t bytes) {
    auto* library = static_cast<Library*>(self);
    const std::uint64_t at = library->start + library->cursor + bytes;
    if (at > library->source.Size()) return 0;
    if (bytes <= library->filled - library->cursor) {
      library->cursor += bytes;
    } else {
      library->start = at;
      library->filled = library->cursor = 0;
      library->chunk = kFirstChunk;
    }
    return 1;
  }
  bool Refill() {
    start += filled;
    filled = source.ReadAt(start, std::span<char>(buffer.data(), chunk));
    cursor = 0;
    chunk = std::min(2 * chunk, buffer.size());
    return filled != 0;
  }
  static void Close(void*) {}
  static constexpr LHAInputStreamType kCallbacks{&Library::Read, &Library::Skip, &Library::Close};

  static constexpr std::size_t kFirstChunk = 16 * 1024;
  ByteSource& source;
  std::vector<char> buffer = std::vector<char>(64 * 1024);
  std::uint64_t start = 0;  // where the bytes in `buffer` come from
  std::size_t filled = 0;
  std::size_t cursor = 0;  // the library's place in `buffer`
  std::size_t chunk = kFirstChunk;
  LHAInputStream* stream = nullptr;
  LHAReader* reader = nullptr;
  std::uint64_t next_offset = 0;  // where the next member's header should start
};

namespace {

// Where the header whose raw bytes the library gives starts: where the previous member ended,
// or, for an archive behind a self-extracting program, further on: the first place whose
// bytes are the header as the library gives it (a later copy of the header, its CRC's bytes
// zeroed, must not be taken for it). A first header found nowhere is damaged: no data is read
// from a place only guessed.
std::uint64_t HeaderOffset(ByteSource& source, std::uint64_t expected,
                           const LHAFileHeader& header) {
  if (expected != 0) return expected;
  const std::string_view raw(reinterpret_cast<const char*>(header.raw_data), header.raw_data_len);
  std::string window(raw.size(), '\0');
  window.resize(source.ReadAt(expected, window));
  if (WithoutHeaderCrc(window) == raw) return expected;
  window.resize(raw.size() + 64 * 1024);
  window.resize(source.ReadAt(expected, window));
  // The fixed part up to the level, which comes before any header CRC.
  const std::string_view fixed = raw.substr(0, std::min<std::size_t>(raw.size(), lzh::kLevel.at));
  for (std::size_t at = 0; (at = std::string_view(window).find(fixed, at)) != std::string::npos;
       ++at) {
    if (WithoutHeaderCrc(std::string_view(window).substr(at, raw.size())) == raw) return at;
  }
  throw LzhError("damaged header");
}

std::uint64_t StoredPackedSize(const LHAFileHeader& header) {
  if (header.raw_data_len < lzh::kPackedSize.end()) return header.compressed_length;
  return GetLe(std::span<const std::uint8_t>(header.raw_data, header.raw_data_len),
               lzh::kPackedSize);
}

// A Unix symbolic link the library left as a file: its mode says link, its name is
// "NAME|TARGET".
bool UnixLink(const LHAFileHeader& header) {
  constexpr unsigned kTypeMask = 0170000;
  constexpr unsigned kLink = 0120000;
  return LHA_FILE_HAVE_EXTRA(&header, LHA_FILE_UNIX_PERMS) &&
         (header.unix_perms & kTypeMask) == kLink;
}

// The same source from `base` on.
class FromOffset final : public ByteSource {
 public:
  FromOffset(ByteSource& source, std::uint64_t base) : source_(source), base_(base) {}
  std::size_t ReadAt(std::uint64_t offset, std::span<char> buffer) override {
    return source_.ReadAt(base_ + offset, buffer);
  }
  std::uint64_t Size() override { return source_.Size() - std::min(source_.Size(), base_); }

 private:
  ByteSource& source_;
  std::uint64_t base_;
};

// Whether the member the library found at `listed`'s header offset (read from there, so at 0)
// is the one listed: where that header does not look like one to the library, it would search
// on and give the next member instead.
bool SameMember(const MemberInfo& listed, const MemberInfo& found) {
  return found.header_offset == 0 && found.stored == listed.stored && found.path == listed.path &&
         found.method == listed.method && found.size == listed.size &&
         found.packed_size == listed.packed_size && found.crc == listed.crc;
}

}  // namespace

LzhReader::LzhReader(ByteSource& source)
    : source_(source), library_(std::make_unique<Library>(source)) {
  if (library_->reader == nullptr) throw LzhError("out of memory");
  prefetched_ = Fetch(first_);
  if (!prefetched_ && source_.Size() == 0) throw LzhError("not an LZH archive");
}

LzhReader::~LzhReader() = default;

bool LzhReader::Fetch(MemberInfo& info) {
  LHAFileHeader* header = nullptr;
  do {
    header = lha_reader_next_file(library_->reader);
  } while (header != nullptr && lha_reader_current_is_fake(library_->reader));
  if (header == nullptr) {
    // The library stops alike at the end and at a header it cannot read: the end is a zero
    // byte or the end of the file where the last member's data ends.
    char mark = 0;
    if (source_.ReadAt(library_->next_offset, std::span<char>(&mark, 1)) == 1 && mark != 0) {
      throw LzhError(library_->next_offset == 0 ? "not an LZH archive" : "damaged header");
    }
    end_offset_ = library_->next_offset;
    return false;
  }
  info = {};
  const std::string folder = header->path != nullptr ? header->path : "";
  info.name = header->filename != nullptr ? header->filename : "";
  info.path = folder + info.name;
  info.method.assign(header->compress_method,
                     strnlen(header->compress_method, sizeof header->compress_method));
  info.stored = StoredPath(std::span<const std::uint8_t>(header->raw_data, header->raw_data_len));
  info.link = header->symlink_target != nullptr || UnixLink(*header);
  if (info.link) {
    info.link_target =
        StoredLinkTarget(std::span<const std::uint8_t>(header->raw_data, header->raw_data_len));
    // The paths' checks look at the link's own name, not at its text: both are cut alike.
    info.path = info.path.substr(0, info.path.find(lzh::kLinkSeparator));
    info.stored = info.stored.substr(0, info.stored.find(lzh::kLinkSeparator));
    info.name = info.path.substr(info.path.rfind('/') + 1);
  }
  info.directory = !info.link && info.method == LHA_COMPRESS_TYPE_DIR;
  while (info.directory && info.path.size() > 1 && info.path.back() == '/') info.path.pop_back();
  info.size = header->length;
  info.packed_size = StoredPackedSize(*header);
  info.unix_time = header->timestamp;
  if (LHA_FILE_HAVE_EXTRA(header, LHA_FILE_UNIX_PERMS)) info.mode = header->unix_perms & 07777;
  info.header_offset = HeaderOffset(source_, library_->next_offset, *header);
  info.end_offset = info.header_offset + header->raw_data_len + header->compressed_length;
  library_->next_offset = info.end_offset;
  check_crc_ = !info.directory && !info.link;
  known_method_ =
      info.directory || info.link || lha_decoder_for_name(header->compress_method) != nullptr;
  info.known_method = known_method_;
  info.crc = header->crc;
  method_ = info.method;
  expected_crc_ = header->crc;
  crc_ = 0;
  remaining_ = info.directory || info.link ? 0 : info.size;
  macintosh_ = header->os_type == LHA_OS_TYPE_MACOS && check_crc_;
  data_start_ = info.header_offset + header->raw_data_len;
  info.data_offset = data_start_;
  info.macintosh = macintosh_;
  info.host_names = header->os_type == LHA_OS_TYPE_UNIX;
  packed_ = header->compressed_length;
  return true;
}

bool LzhReader::Next(MemberInfo& info) {
  if (prefetched_) {
    prefetched_ = false;
    info = first_;
    return true;
  }
  return Fetch(info);
}

std::optional<MemberInfo> MemberAt(ByteSource& source, std::uint64_t header_offset) {
  FromOffset from(source, header_offset);
  MemberInfo found;
  try {
    LzhReader reader(from);
    // Where the bytes at the start are no header the library looks further on.
    if (!reader.Next(found) || found.header_offset != 0) return std::nullopt;
  } catch (const LzhError&) {
    return std::nullopt;
  }
  found.header_offset += header_offset;
  found.data_offset += header_offset;
  found.end_offset += header_offset;
  return found;
}

std::size_t LzhReader::ReadStored(std::span<char> buffer) {
  const std::size_t want =
      static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), remaining_));
  const std::size_t got = want == 0 ? 0 : lha_reader_read(library_->reader, buffer.data(), want);
  if (got == 0 && remaining_ != 0) throw LzhError("truncated or damaged member data");
  remaining_ -= got;
  crc_ = Crc16(crc_, Bytes(buffer.data(), got));
  if (got == 0 && check_crc_ && crc_ != expected_crc_) throw LzhError("CRC error");
  return got;
}

// A member's stored bytes, read from the source in large pieces, for its method's decoder,
// which gives `size` bytes at most.
struct MemberData::Stored {
  Stored(ByteSource& bytes, std::uint64_t from, std::uint64_t length, LHADecoderType* type,
         std::uint64_t size)
      : source(bytes),
        at(from),
        left(length),
        room(static_cast<std::size_t>(std::min<std::uint64_t>(length, kPiece))),
        piece(new char[std::max<std::size_t>(room, 1)]),
        decoder(lha_decoder_new(type, &Stored::Read, this, size)) {
    if (decoder == nullptr) throw LzhError("out of memory");
  }
  ~Stored() { lha_decoder_free(decoder); }
  Stored(const Stored&) = delete;
  Stored& operator=(const Stored&) = delete;

  static std::size_t Read(void* buffer, std::size_t length, void* self) {
    auto* stored = static_cast<Stored*>(self);
    try {
      if (stored->begin == stored->end && !stored->Refill()) return 0;
      const std::size_t n = std::min(length, stored->end - stored->begin);
      std::memcpy(buffer, stored->piece.get() + stored->begin, n);
      stored->begin += n;
      return n;
    } catch (...) {
      return 0;  // a failing medium reads as the data's end: the length check reports it
    }
  }
  bool Refill() {
    const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(left, room));
    begin = 0;
    end = want == 0 ? 0 : source.ReadAt(at, std::span<char>(piece.get(), want));
    at += end;
    left -= end;
    return end != 0;
  }
  // What the decoder gives, into `buffer`.
  std::size_t Decode(std::span<char> buffer) {
    return lha_decoder_read(decoder, reinterpret_cast<std::uint8_t*>(buffer.data()), buffer.size());
  }

  static constexpr std::size_t kPiece = 64 * 1024;
  ByteSource& source;
  std::uint64_t at;
  std::uint64_t left;
  std::size_t room;
  std::unique_ptr<char[]> piece;  // not filled: read into before it is used
  std::size_t begin = 0;
  std::size_t end = 0;
  LHADecoder* decoder;
};

// Our -lh5- decoder over the member's stored bytes, read from the source in large pieces.
struct MemberData::OwnDecoder {
  OwnDecoder(ByteSource& bytes, std::uint64_t from, std::uint64_t to, std::uint64_t size)
      : source(bytes),
        at(from),
        left(to - from),
        decoder([this](std::span<std::uint8_t> piece) { return Next(piece); },
                static_cast<std::size_t>(std::min<std::uint64_t>(left, kPiece)), size) {}
  std::size_t Next(std::span<std::uint8_t> piece) {
    const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(left, piece.size()));
    std::size_t got = 0;
    try {
      if (want != 0)
        got = source.ReadAt(at, std::span<char>(reinterpret_cast<char*>(piece.data()), want));
    } catch (...) {
      return 0;  // as for the library: a failing medium reads as the data's end
    }
    at += got;
    left -= got;
    return got;
  }

  static constexpr std::size_t kPiece = 64 * 1024;
  ByteSource& source;
  std::uint64_t at;
  std::uint64_t left;
  lh5::Decoder decoder;
};

// The library takes MacLHA's MacBinary wrapping off by itself, as the lhasa tool gives such a
// file: there is no unwrapping of our own, so that lha e writes what the field's reader writes
// (a wrapping MacLHA does not write stays as it is). Only the checks are ours.
void LzhReader::CheckWhole() {
  macintosh_ = false;
  MemberData::Stored stored(source_, data_start_, packed_, lha_decoder_for_name(method_.data()),
                            remaining_);
  std::uint16_t crc = 0;
  std::uint64_t length = 0;
  std::vector<char> buffer(64 * 1024);
  while (const std::size_t n = stored.Decode(buffer)) {
    crc = Crc16(crc, Bytes(buffer.data(), n));
    length += n;
  }
  if (length != remaining_) throw LzhError("truncated or damaged member data");
  if (crc != expected_crc_) throw LzhError("CRC error");
  check_crc_ = false;
  remaining_ = 0;  // what the library gives is the whole data, or its data fork
}

std::size_t LzhReader::Read(std::span<char> buffer) {
  if (!known_method_) throw LzhError("unknown method " + method_);
  if (macintosh_) {
    CheckWhole();
    mac_fork_ = true;
  }
  if (mac_fork_) {
    const std::size_t got = lha_reader_read(library_->reader, buffer.data(), buffer.size());
    if (got == 0) mac_fork_ = false;
    return got;
  }
  return ReadStored(buffer);
}

// A Macintosh member: the library's reader from the member's header on.
struct MemberData::Macintosh {
  Macintosh(ByteSource& source, std::uint64_t header) : from(source, header), reader(from) {}
  FromOffset from;
  LzhReader reader;
};

MemberData::MemberData(ByteSource& source, const MemberInfo& listed)
    : source_(source),
      method_(listed.method),
      from_(listed.data_offset),
      to_(listed.end_offset),
      size_(listed.size),
      expected_crc_(listed.crc) {
  if (lha_decoder_for_name(method_.data()) == nullptr)
    throw LzhError("unknown method " + listed.method);
  if (!listed.macintosh) {
    // Data that its header says runs past the archive's end is cut off, even where the bytes
    // there decode to the right length and CRC: the library's own reader refuses it too.
    if (listed.end_offset > source.Size()) throw LzhError("truncated or damaged member data");
    if (listed.method == lzh::kLh5) {
      own_ = std::make_unique<OwnDecoder>(source, from_, to_, size_);
    } else {
      stored_ = MakeStored();
    }
    return;
  }
  macintosh_ = std::make_unique<Macintosh>(source, listed.header_offset);
  MemberInfo found;
  if (!macintosh_->reader.Next(found) || !SameMember(listed, found))
    throw LzhError("damaged header");
}

std::unique_ptr<MemberData::Stored> MemberData::MakeStored() {
  // The library takes the method's name as char*.
  return std::make_unique<Stored>(source_, from_, to_ - from_, lha_decoder_for_name(method_.data()),
                                  size_);
}

// Our own decoder first; where it stops at what no encoder writes, the library's.
std::size_t MemberData::Decode(std::span<char> buffer) {
  if (own_) {
    try {
      return own_->decoder.Read(buffer);
    } catch (const lh5::Unusual&) {
      if (!ToLibrary()) return 0;
    }
  }
  return stored_->Decode(buffer);
}

// The library decodes the member from its start; what was handed out already is passed over.
// False when the library gives less than that.
bool MemberData::ToLibrary() {
  own_.reset();
  stored_ = MakeStored();
  std::vector<char> passed(64 * 1024);
  for (std::uint64_t left = length_; left != 0;) {
    const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(left, passed.size()));
    const std::size_t got = stored_->Decode(std::span<char>(passed.data(), want));
    if (got == 0) return false;
    left -= got;
  }
  return true;
}

MemberData::~MemberData() = default;

std::size_t MemberData::Read(std::span<char> buffer) {
  if (macintosh_) return macintosh_->reader.Read(buffer);
  const auto want =
      static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), size_ - length_));
  const std::size_t got = want == 0 ? 0 : Decode(buffer.first(want));
  if (got == 0 && length_ != size_) throw LzhError("truncated or damaged member data");
  length_ += got;
  crc_ = Crc16(crc_, Bytes(buffer.data(), got));
  if (got == 0 && crc_ != expected_crc_) throw LzhError("CRC error");
  return got;
}

}  // namespace platform::programs

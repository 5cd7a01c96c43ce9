#include "platform/programs/archiver/lzh_reader.h"

#include <lhasa.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/programs/archiver/crc.h"
#include "platform/programs/archiver/lzh_header.h"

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

  // The library asks for a few bytes at a time: they come from a buffer of larger reads, small
  // after a skip (a header is short), growing while the reading goes on (a member's data).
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

  static constexpr std::size_t kFirstChunk = 1024;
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

// The MacBinary header: 128 bytes before the forks, its numbers big-endian.
constexpr std::size_t kMacBinaryHeader = 128;
namespace macbinary {
constexpr std::size_t kOldVersion = 0;       // always 0
constexpr std::size_t kNameLength = 1;       // 1 to 63
constexpr std::size_t kZeroFill = 74;        // always 0
constexpr std::size_t kZeroFlags = 82;       // 0 in version I
constexpr std::size_t kDataLength = 83;      // the data fork's length
constexpr std::size_t kResourceLength = 87;  // the resource fork's length
constexpr std::size_t kUnused = 99;          // zero in version I, up to the CRC's end
constexpr std::size_t kCrc = 124;            // version II: CRC-16 (XMODEM) of the bytes before
constexpr int kMaxNameLength = 63;
}  // namespace macbinary

// Where the header whose raw bytes the library gives starts: where the previous member ended,
// or, for an archive behind a self-extracting program, further on.
std::uint64_t HeaderOffset(ByteSource& source, std::uint64_t expected,
                           const LHAFileHeader& header) {
  if (expected != 0) return expected;
  const std::string_view raw(reinterpret_cast<const char*>(header.raw_data), header.raw_data_len);
  std::string window(raw.size(), '\0');
  window.resize(source.ReadAt(expected, window));
  if (window == raw) return expected;
  window.resize(raw.size() + 64 * 1024);
  window.resize(source.ReadAt(expected, window));
  const std::size_t at = std::string_view(window).find(raw);
  return at == std::string_view::npos ? expected : at;
}

std::uint64_t StoredPackedSize(const LHAFileHeader& header) {
  if (header.raw_data_len < 11) return header.compressed_length;
  const std::uint8_t* raw = header.raw_data;
  return raw[7] | (raw[8] << 8) | (raw[9] << 16) | (std::uint64_t{raw[10]} << 24);
}

// A Unix symbolic link the library left as a file: its mode says link, its name is
// "NAME|TARGET".
bool UnixLink(const LHAFileHeader& header) {
  constexpr unsigned kTypeMask = 0170000;
  constexpr unsigned kLink = 0120000;
  return LHA_FILE_HAVE_EXTRA(&header, LHA_FILE_UNIX_PERMS) &&
         (header.unix_perms & kTypeMask) == kLink;
}

std::uint32_t BigEndian32(std::string_view bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < 4; ++i)
    value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

std::uint16_t Crc16Xmodem(std::string_view bytes) {
  std::uint16_t crc = 0;
  for (unsigned char c : bytes) {
    crc ^= static_cast<std::uint16_t>(c << 8);
    for (int bit = 0; bit < 8; ++bit)
      crc = (crc & 0x8000) ? static_cast<std::uint16_t>((crc << 1) ^ 0x1021) : crc << 1;
  }
  return crc;
}

// The data fork's length when `head` is a MacBinary header (version I, or II with its CRC)
// of a member of `total` bytes: its forks, each padded to 128 bytes, fill the member.
std::optional<std::uint64_t> MacBinaryDataFork(std::string_view head, std::uint64_t total) {
  if (head.size() != kMacBinaryHeader || head[macbinary::kOldVersion] != 0 ||
      head[macbinary::kZeroFill] != 0 || head[macbinary::kNameLength] < 1 ||
      head[macbinary::kNameLength] > macbinary::kMaxNameLength) {
    return std::nullopt;
  }
  const auto padded = [](std::uint64_t n) {
    return (n + kMacBinaryHeader - 1) / kMacBinaryHeader * kMacBinaryHeader;
  };
  const std::uint64_t data = BigEndian32(head, macbinary::kDataLength);
  const std::uint64_t resource = BigEndian32(head, macbinary::kResourceLength);
  if (total < kMacBinaryHeader + data || total > kMacBinaryHeader + padded(data) + padded(resource))
    return std::nullopt;
  const bool version_two = Crc16Xmodem(head.substr(0, macbinary::kCrc)) ==
                           ((static_cast<unsigned char>(head[macbinary::kCrc]) << 8) |
                            static_cast<unsigned char>(head[macbinary::kCrc + 1]));
  const bool version_one = head[macbinary::kZeroFlags] == 0 &&
                           head.substr(macbinary::kUnused, macbinary::kCrc + 2 - macbinary::kUnused)
                                   .find_first_not_of('\0') == std::string_view::npos;
  if (!version_two && !version_one) return std::nullopt;
  return data;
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
  info.path = folder + (header->filename != nullptr ? header->filename : "");
  info.method.assign(header->compress_method,
                     strnlen(header->compress_method, sizeof header->compress_method));
  info.stored = StoredPath(std::span<const std::uint8_t>(header->raw_data, header->raw_data_len));
  info.link = header->symlink_target != nullptr || UnixLink(*header);
  if (info.link) info.path = info.path.substr(0, info.path.find('|'));
  info.directory = !info.link && info.method == LHA_COMPRESS_TYPE_DIR;
  while (info.directory && info.path.size() > 1 && info.path.back() == '/') info.path.pop_back();
  info.size = header->length;
  info.packed_size = StoredPackedSize(*header);
  info.unix_time = header->timestamp;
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
  macintosh_ = header->os_type == LHA_OS_TYPE_MACOS && remaining_ >= kMacBinaryHeader;
  head_.clear();
  wrapped_ = false;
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

std::size_t LzhReader::ReadStored(std::span<char> buffer) {
  if (!known_method_) throw LzhError("unknown method " + method_);
  const std::size_t want =
      static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), remaining_));
  const std::size_t got = want == 0 ? 0 : lha_reader_read(library_->reader, buffer.data(), want);
  if (got == 0 && remaining_ != 0) throw LzhError("truncated or damaged member data");
  remaining_ -= got;
  crc_ = Crc16(crc_, Bytes(buffer.data(), got));
  if (got == 0 && check_crc_ && crc_ != expected_crc_) throw LzhError("CRC error");
  return got;
}

void LzhReader::Unwrap() {
  macintosh_ = false;
  head_.resize(kMacBinaryHeader);
  std::size_t have = 0;
  while (have < head_.size()) {
    const std::size_t n = ReadStored(std::span<char>(head_.data() + have, head_.size() - have));
    if (n == 0) break;
    have += n;
  }
  head_.resize(have);
  if (const auto fork = MacBinaryDataFork(head_, have + remaining_)) {
    wrapped_ = true;
    fork_left_ = *fork;
    head_.clear();
  }
}

std::size_t LzhReader::Read(std::span<char> buffer) {
  if (macintosh_) Unwrap();
  if (!head_.empty()) {
    const std::size_t n = std::min(buffer.size(), head_.size());
    std::memcpy(buffer.data(), head_.data(), n);
    head_.erase(0, n);
    return n;
  }
  if (!wrapped_) return ReadStored(buffer);
  if (fork_left_ == 0) {
    // The rest (padding, resource fork) is read for the CRC only.
    char rest[4096];
    while (ReadStored(rest) != 0) {
    }
    return 0;
  }
  const std::size_t n = ReadStored(
      buffer.first(static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), fork_left_))));
  fork_left_ -= n;
  return n;
}

}  // namespace platform::programs

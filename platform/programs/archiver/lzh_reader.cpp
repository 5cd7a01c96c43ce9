#include "platform/programs/archiver/lzh_reader.h"

#include <archive.h>
#include <archive_entry.h>

#include <locale.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/programs/archiver/crc.h"
#include "platform/programs/archiver/lzh_header.h"

namespace platform::programs {

namespace {

// libarchive converts stored names to the locale's character set and gives up on a name it
// cannot convert. Names are read as ISO-8859-1 into UTF-8, which always succeeds, under a
// UTF-8 locale of this thread only, and turned back into the stored bytes.
class Utf8Locale {
 public:
  Utf8Locale() {
    static const locale_t utf8 = [] {
      locale_t made = newlocale(LC_CTYPE_MASK, "C.UTF-8", nullptr);
      return made != nullptr ? made : newlocale(LC_CTYPE_MASK, "en_US.UTF-8", nullptr);
    }();
    if (utf8 != nullptr) previous_ = uselocale(utf8);
  }
  ~Utf8Locale() {
    if (previous_ != nullptr) uselocale(previous_);
  }
  Utf8Locale(const Utf8Locale&) = delete;
  Utf8Locale& operator=(const Utf8Locale&) = delete;

 private:
  locale_t previous_ = nullptr;
};

// UTF-8 of ISO-8859-1 text back to its bytes.
std::string Latin1Bytes(const char* utf8) {
  std::string out;
  for (const char* p = utf8; *p != '\0'; ++p) {
    const auto c = static_cast<unsigned char>(*p);
    if ((c & 0xE0) == 0xC0 && p[1] != '\0') {
      out.push_back(static_cast<char>(((c & 0x1F) << 6) | (static_cast<unsigned char>(p[1]) & 0x3F)));
      ++p;
    } else {
      out.push_back(static_cast<char>(c));
    }
  }
  return out;
}

}  // namespace

std::size_t MemorySource::ReadAt(std::uint64_t offset, std::span<char> buffer) {
  if (offset >= bytes_.size()) return 0;
  const std::size_t n = std::min<std::size_t>(buffer.size(), bytes_.size() - offset);
  std::memcpy(buffer.data(), bytes_.data() + offset, n);
  return n;
}

// libarchive's callbacks over a ByteSource, reading sequentially from its own position.
struct LzhReader::Adapter {
  ByteSource& source;
  std::uint64_t position = 0;
  std::vector<char> buffer = std::vector<char>(64 * 1024);

  static la_ssize_t Read(struct archive*, void* self, const void** out) {
    auto* adapter = static_cast<Adapter*>(self);
    try {
      const std::size_t n = adapter->source.ReadAt(adapter->position, adapter->buffer);
      adapter->position += n;
      *out = adapter->buffer.data();
      return static_cast<la_ssize_t>(n);
    } catch (...) {
      return -1;
    }
  }
  static la_int64_t Skip(struct archive*, void* self, la_int64_t request) {
    auto* adapter = static_cast<Adapter*>(self);
    const std::uint64_t size = adapter->source.Size();
    const std::uint64_t step = std::min<std::uint64_t>(static_cast<std::uint64_t>(request),
                                                       size - std::min(size, adapter->position));
    adapter->position += step;
    return static_cast<la_int64_t>(step);
  }
};

LzhReader::LzhReader(ByteSource& source)
    : source_(source), adapter_(std::make_unique<Adapter>(Adapter{source})) {
  Utf8Locale locale;
  archive_ = archive_read_new();
  archive_read_support_format_lha(archive_);
  archive_read_set_format_option(archive_, "lha", "hdrcharset", "ISO-8859-1");
  archive_read_set_read_callback(archive_, &Adapter::Read);
  archive_read_set_skip_callback(archive_, &Adapter::Skip);
  archive_read_set_callback_data(archive_, adapter_.get());
  if (archive_read_open1(archive_) != ARCHIVE_OK) {
    // The destructor does not run for a constructor that throws.
    archive_read_free(archive_);
    throw LzhError("not an LZH archive");
  }
}

LzhReader::~LzhReader() { archive_read_free(archive_); }

void LzhReader::Fail(const std::string& what) {
  const char* detail = archive_error_string(archive_);
  throw LzhError(detail != nullptr && what.empty() ? std::string(detail) : what);
}

bool LzhReader::Next(MemberInfo& info) {
  Utf8Locale locale;
  archive_entry* entry = nullptr;
  const int result = archive_read_next_header(archive_, &entry);
  if (result == ARCHIVE_EOF) {
    end_offset_ = static_cast<std::uint64_t>(archive_read_header_position(archive_));
    return false;
  }
  if (result != ARCHIVE_OK) Fail("");
  info = {};
  const char* path = archive_entry_pathname(entry);
  info.path = path != nullptr ? Latin1Bytes(path) : "";
  const auto type = archive_entry_filetype(entry);
  info.directory = type == AE_IFDIR;
  info.link = type == AE_IFLNK || archive_entry_symlink(entry) != nullptr;
  info.size = archive_entry_size_is_set(entry) ? static_cast<std::uint64_t>(archive_entry_size(entry)) : 0;
  info.unix_time = archive_entry_mtime(entry);
  info.header_offset = static_cast<std::uint64_t>(archive_read_header_position(archive_));
  const char* format = archive_format_name(archive_);
  info.method = format != nullptr && std::strlen(format) >= 5 ? std::string(format + std::strlen(format) - 5) : "";

  std::uint8_t raw[24 + 256];
  const std::size_t got =
      source_.ReadAt(info.header_offset, std::span<char>(reinterpret_cast<char*>(raw), sizeof raw));
  const auto stored = StoredCrc(std::span<const std::uint8_t>(raw, got));
  if (got >= 11) info.packed_size = raw[7] | (raw[8] << 8) | (raw[9] << 16) | (std::uint64_t{raw[10]} << 24);
  check_crc_ = stored.has_value() && !info.directory && !info.link;
  expected_crc_ = stored.value_or(0);
  crc_ = 0;
  remaining_ = info.size;
  return true;
}

std::size_t LzhReader::Read(std::span<char> buffer) {
  Utf8Locale locale;
  const la_ssize_t n = archive_read_data(archive_, buffer.data(), buffer.size());
  if (n < 0) Fail("");
  const auto got = static_cast<std::size_t>(n);
  // libarchive does not always report a short member; the sizes must agree.
  if (got == 0 && remaining_ != 0) throw LzhError("truncated member data");
  if (got > remaining_) throw LzhError("member data longer than its header says");
  remaining_ -= got;
  crc_ = Crc16(crc_, Bytes(buffer.data(), got));
  if (got == 0 && check_crc_ && crc_ != expected_crc_) throw LzhError("CRC error");
  return got;
}

}  // namespace platform::programs

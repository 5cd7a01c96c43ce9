// SPDX-License-Identifier: MIT
// Reading LZH archives of every header level (0 to 3), OS id and method liblhasa knows, from
// any source of bytes (a DOS handle in the programs, memory in the tests). The data CRC and
// the length of every member are checked here, whatever the library says.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>

namespace platform::programs {

class LzhError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Random access to the archive's bytes.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Reads up to buffer.size() bytes at `offset`; fewer only at the end.
  virtual std::size_t ReadAt(std::uint64_t offset, std::span<char> buffer) = 0;
  virtual std::uint64_t Size() = 0;
};

class MemorySource final : public ByteSource {
 public:
  explicit MemorySource(std::string bytes) : bytes_(std::move(bytes)) {}
  std::size_t ReadAt(std::uint64_t offset, std::span<char> buffer) override;
  std::uint64_t Size() override { return bytes_.size(); }

 private:
  std::string bytes_;
};

struct MemberInfo {
  std::string path;    // as the library gives it, with '/' between folders
  std::string name;    // its last part, the header's name field as the library gives it
  std::string stored;  // as the header stores it, before any conversion (for safety checks)
  bool directory = false;
  bool link = false;
  std::string link_target;  // a link's text, as stored
  std::uint64_t size = 0;
  std::uint64_t packed_size = 0;  // as the header gives it (level 1: extended headers included)
  std::int64_t unix_time = 0;
  std::uint32_t mode = 0;           // the Unix permission bits (07777) where the header has them
  std::string method;               // lzh::kLh5 etc.
  bool known_method = false;        // one the reader decodes (folders and links have none)
  std::uint16_t crc = 0;            // of the data, as the header gives it
  std::uint64_t header_offset = 0;  // where the member's header starts in the archive
  std::uint64_t data_offset = 0;    // where its data starts
  std::uint64_t end_offset = 0;     // where its data ends
  bool macintosh = false;           // a file member of the classic Macintosh LHA
  bool host_names = false;          // a Unix header: its names are the host's, byte for byte

  // The file's name where a '\' in it is a character of the name, not a folder's end: a Unix
  // header's name field, which holds the host's name whole. Empty for other headers.
  std::string_view OwnName() const {
    return host_names && name.find('\\') != std::string::npos ? std::string_view(name)
                                                              : std::string_view();
  }
};

class LzhReader {
 public:
  // Throws LzhError when the source is not an LZH archive.
  explicit LzhReader(ByteSource& source);
  ~LzhReader();
  LzhReader(const LzhReader&) = delete;
  LzhReader& operator=(const LzhReader&) = delete;

  // The next member, or false at the end of the archive. Throws LzhError on a damaged header.
  bool Next(MemberInfo& info);
  // The current member's data; 0 at its end. Throws LzhError on damaged data, an unknown
  // method or a CRC mismatch (found when the last byte has been read). Of a Macintosh member
  // the library gives what it gives (the data fork, where MacLHA wrapped the file in a
  // MacBinary header); its whole data is decoded first on its own, for length and CRC.
  std::size_t Read(std::span<char> buffer);
  // Where the end of the archive was found (valid after Next returned false).
  std::uint64_t end_offset() const { return end_offset_; }
  // The archive's bytes, as the reader reads them.
  ByteSource& source() { return source_; }

  struct Library;

 private:
  bool Fetch(MemberInfo& info);
  // The member's bytes as stored, checked.
  std::size_t ReadStored(std::span<char> buffer);
  // Decodes a Macintosh member's whole data straight from the source and checks its length
  // and CRC: the library's own reading may leave out a MacBinary header and the padding and
  // resource fork after the data fork, so what it gives cannot be checked against the header.
  void CheckWhole();

  ByteSource& source_;
  std::unique_ptr<Library> library_;
  bool prefetched_ = false;
  MemberInfo first_;
  std::uint16_t expected_crc_ = 0;
  bool check_crc_ = false;
  bool known_method_ = false;
  std::string method_;
  std::uint16_t crc_ = 0;
  std::uint64_t remaining_ = 0;
  std::uint64_t end_offset_ = 0;
  bool macintosh_ = false;  // a Macintosh file member, not checked yet
  bool mac_fork_ = false;   // a checked Macintosh member, read as the library gives it
  std::uint64_t data_start_ = 0;
  std::uint64_t packed_ = 0;
};

// The member whose header starts at `header_offset`, read from there alone, its offsets in the
// archive as LzhReader::Next gives them; nothing where no member's header starts there (the
// bytes there are no header, or one that cannot be read).
std::optional<MemberInfo> MemberAt(ByteSource& source, std::uint64_t header_offset);

// A listed member's data, decoded straight from where the listing found it: no header is read
// again, so what is decoded is the member named. Checked as LzhReader::Read checks it. A
// Macintosh member goes through the library's reader from its header on (for its data fork),
// and is refused as a damaged header unless that header gives the very member listed.
class MemberData {
 public:
  // Throws LzhError for an unknown method.
  MemberData(ByteSource& source, const MemberInfo& listed);
  ~MemberData();
  MemberData(const MemberData&) = delete;
  MemberData& operator=(const MemberData&) = delete;
  // The data; 0 at its end. Throws LzhError on damaged data or a CRC mismatch.
  std::size_t Read(std::span<char> buffer);

  struct Stored;
  struct OwnDecoder;
  struct Macintosh;

 private:
  std::unique_ptr<Stored> MakeStored();
  std::size_t Decode(std::span<char> buffer);
  bool ToLibrary();

  ByteSource& source_;
  std::string method_;
  std::uint64_t from_;  // the stored data's place in the source
  std::uint64_t to_;
  std::uint64_t size_;
  std::uint16_t expected_crc_;
  std::unique_ptr<OwnDecoder> own_;
  std::unique_ptr<Stored> stored_;
  std::unique_ptr<Macintosh> macintosh_;
  std::uint64_t length_ = 0;  // given so far
  std::uint16_t crc_ = 0;     // of what was given
};

}  // namespace platform::programs

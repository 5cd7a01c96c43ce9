// SPDX-License-Identifier: MIT
// The codec on byte streams: code lengths, -lh5- round trips through the reader,
// headers and member names.
#include <gtest/gtest.h>

#include <ostream>
#include <random>
#include <string>

#include "platform/programs/archiver/huffman.h"
#include "platform/programs/archiver/lh5_encoder.h"
#include "platform/programs/archiver/lzh_header.h"
#include "platform/programs/archiver/lzh_reader.h"
#include "platform/programs/archiver/member_names.h"
#include "platform/programs/common/crc.h"
#include "tests/platform/programs/archiver/hand_made_archives.h"
#include "tests/platform/programs/archiver/samples.h"

namespace platform::programs {
namespace {

TEST(Huffman, LengthsStayWithinTheLimitAndFormACompleteCode) {
  // Fibonacci frequencies make the deepest unlimited tree.
  std::vector<std::uint32_t> freq = {1, 1};
  while (freq.size() < 30) freq.push_back(freq[freq.size() - 1] + freq[freq.size() - 2]);
  freq.push_back(0);
  const auto lengths = HuffmanLengths(freq, 16);
  double kraft = 0;
  for (std::size_t i = 0; i < freq.size(); ++i) {
    if (freq[i] == 0) {
      EXPECT_EQ(lengths[i], 0);
      continue;
    }
    EXPECT_GE(lengths[i], 1);
    EXPECT_LE(lengths[i], 16);
    kraft += 1.0 / (1 << lengths[i]);
  }
  EXPECT_DOUBLE_EQ(kraft, 1.0);
  EXPECT_GE(lengths.front(), lengths[29]) << "rarer symbols never get shorter codes";
}

TEST(Huffman, CanonicalCodesArePrefixFree) {
  const std::vector<std::uint8_t> lengths = {2, 1, 3, 3, 0};
  const auto codes = CanonicalCodes(lengths);
  EXPECT_EQ(codes[1], 0b0);
  EXPECT_EQ(codes[0], 0b10);
  EXPECT_EQ(codes[2], 0b110);
  EXPECT_EQ(codes[3], 0b111);
}

// One member archive in memory, read back through the reader.
std::string Archive(const std::string& data, const std::string& packed, const std::string& method) {
  MemberHeader header;
  header.method = method;
  header.packed_size = static_cast<std::uint32_t>(packed.size());
  header.original_size = static_cast<std::uint32_t>(data.size());
  header.unix_time = 1700000000;
  header.crc = Crc16(0, Bytes(data.data(), data.size()));
  header.path = {"dir", "file.bin"};
  return EncodeLevel2(header) + packed + std::string(1, kEndOfArchive);
}

std::string ReadOnlyMember(const std::string& archive, MemberInfo& info) {
  MemorySource source(archive);
  LzhReader reader(source);
  EXPECT_TRUE(reader.Next(info));
  std::string out;
  char buffer[4096];
  while (std::size_t n = reader.Read(buffer)) out.append(buffer, n);
  MemberInfo none;
  EXPECT_FALSE(reader.Next(none));
  return out;
}

struct CodecCase {
  const char* name;
  std::string (*make)();
};
// Test listings show a case by its name.
void PrintTo(const CodecCase& c, std::ostream* out) { *out << c.name; }

class Lh5RoundTrip : public testing::TestWithParam<CodecCase> {};

TEST_P(Lh5RoundTrip, TheReaderGivesBackTheSameBytes) {
  const std::string data = GetParam().make();
  const std::string packed = CompressLh5(Bytes(data.data(), data.size())).Finish();
  MemberInfo info;
  EXPECT_EQ(ReadOnlyMember(Archive(data, packed, "-lh5-"), info), data);
  EXPECT_EQ(info.path, "dir/file.bin");
  EXPECT_EQ(info.unix_time, 1700000000);
  EXPECT_EQ(info.method, "-lh5-");
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, Lh5RoundTrip,
    testing::Values(CodecCase{"OneByte", [] { return std::string("a"); }},
                    CodecCase{"Bytes4095", [] { return samples::Text(4095); }},
                    CodecCase{"Bytes4096", [] { return samples::Text(4096); }},
                    CodecCase{"Bytes4097", [] { return samples::Random(4097, 1); }},
                    CodecCase{"OneByteRepeated", [] { return std::string(300000, 'z'); }},
                    CodecCase{"Random1MiB", [] { return samples::Random(1 << 20, 2); }},
                    CodecCase{"Text1MiB", [] { return samples::Text(1 << 20); }},
                    CodecCase{"Mixed3MiB", [] { return samples::Mixed(3 << 20); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Lh5Pieces, StreamsCompressedApartJoinIntoOneMember) {
  const std::string data = samples::Mixed(700000);
  BitStream joined;
  for (std::size_t at = 0; at < data.size(); at += 200001) {
    const std::size_t n = std::min<std::size_t>(200001, data.size() - at);
    joined.Append(CompressLh5(Bytes(data.data() + at, n)));
  }
  MemberInfo info;
  EXPECT_EQ(ReadOnlyMember(Archive(data, joined.Finish(), "-lh5-"), info), data);
}

TEST(LzhReader, DamagedDataAndHeadersAreErrors) {
  const std::string data = samples::Text(50000);
  const std::string archive =
      Archive(data, CompressLh5(Bytes(data.data(), data.size())).Finish(), "-lh5-");
  std::string flipped = archive;
  flipped[flipped.size() / 2] ^= 0x10;
  MemberInfo info;
  EXPECT_THROW(ReadOnlyMember(flipped, info), LzhError);
  EXPECT_THROW(ReadOnlyMember(archive.substr(0, archive.size() / 2), info), LzhError);
  std::string bad_header = archive;
  bad_header[40] ^= 0x01;
  EXPECT_THROW(ReadOnlyMember(bad_header, info), LzhError);
  MemorySource text(std::string("This is no archive at all, only some words."));
  EXPECT_THROW(
      {
        LzhReader reader(text);
        MemberInfo m;
        reader.Next(m);
      },
      LzhError);
}

TEST(LzhReader, StoredMembersWithAWrongCrcAreRefused) {
  const std::string data = "stored as it stands";
  std::string archive = Archive(data, data, "-lh0-");
  MemberInfo info;
  EXPECT_EQ(ReadOnlyMember(archive, info), data);
  std::string damaged = archive;
  damaged[damaged.size() - 3] ^= 0x20;  // inside the data, not the header
  EXPECT_THROW(ReadOnlyMember(damaged, info), LzhError);
}

// The library gives a header with its CRC's bytes zeroed: a later member whose header is that
// very copy is not where the first member is found, nor is its data read for the first.
TEST(LzhReader, TheFirstMemberIsWhereItsHeaderIsNotAtALaterCopy) {
  const std::string data = "hello world\r\nhello world\r\n";
  const std::string packed = CompressLh5(Bytes(data.data(), data.size())).Finish();
  const std::string first = Archive(data, packed, "-lh5-");
  const std::string header = first.substr(0, first.size() - packed.size() - 1);
  std::string damaged = packed;
  damaged[damaged.size() / 2] ^= 0x20;
  const std::string copy = WithoutHeaderCrc(header);
  ASSERT_NE(copy, header) << "the header has a CRC";
  const std::string archive = header + damaged + copy + packed + std::string(1, kEndOfArchive);
  MemorySource source(archive);
  LzhReader reader(source);
  MemberInfo info;
  ASSERT_TRUE(reader.Next(info));
  EXPECT_EQ(info.header_offset, 0u);
  EXPECT_EQ(info.data_offset, header.size());
  MemberData member(source, info);
  std::string buffer(4096, '\0');
  EXPECT_THROW(
      {
        while (member.Read(buffer) != 0) {
        }
      },
      LzhError)
      << "the first member's damaged data, not the second's";
}

// A level 1 header that its checksum makes the library pass over, then the member itself, whose
// header the library gives with the CRC in its extended header zeroed: the member is the one
// after, and its data is read from there.
TEST(LzhReader, AFirstHeaderPassedOverIsNotTakenForTheMember) {
  hand::Member member{.level = 1, .os = '\0', .base_name = "a.txt", .data = "hello world\n"};
  member.time = hand::DosTime(2026, 12, 23, 23, 10, 30);
  member.extended = {{0x00, std::string("\x0b\x00", 2)}};
  const std::string real = hand::Bytes(member);
  member.data = "hello 1orld\n";  // the same size and header, other data
  std::string junk = hand::Bytes(member);
  junk[3] = ',';  // "-,h0-": its checksum no longer holds
  const std::string archive = junk + "\x1e.-" + real + std::string(1, kEndOfArchive);
  MemorySource source(archive);
  LzhReader reader(source);
  MemberInfo info;
  ASSERT_TRUE(reader.Next(info));
  EXPECT_EQ(info.header_offset, junk.size() + 3);
  MemberData data(source, info);
  std::string buffer(64, '\0');
  buffer.resize(data.Read(buffer));
  EXPECT_EQ(buffer, "hello world\n");
}

TEST(LzhHeader, SizeWithAZeroLowByteIsPadded) {
  MemberHeader header;
  for (std::size_t length = 1; length < 300; ++length) {
    header.path = {std::string(length, 'n')};
    const std::string bytes = EncodeLevel2(header);
    EXPECT_NE(bytes[0], '\0') << length;
    EXPECT_EQ(static_cast<std::uint8_t>(bytes[0]) | (static_cast<std::uint8_t>(bytes[1]) << 8),
              bytes.size());
  }
}

TEST(MemberNames, ClimbingDevicesAndWildcardsAreRefusedRootsTakenAway) {
  for (const char* path : {"../up.txt", "a/../../b.txt", "a\\..\\b.txt", "a/*.txt", "", "./", "CON",
                           "dev/nul.txt", "lpt1", "x/Aux.dat"}) {
    EXPECT_FALSE(SafeDosComponents(path)) << path;
  }
  using Parts = std::vector<std::string>;
  const std::vector<std::pair<const char*, Parts>> rooted = {{"/etc/passwd", {"etc", "passwd"}},
                                                             {"\\abs.txt", {"abs.txt"}},
                                                             {"c:/x.txt", {"x.txt"}},
                                                             {"C:x.txt", {"x.txt"}},
                                                             {"C:\\dir\\y.txt", {"dir", "y.txt"}}};
  for (const auto& [path, parts] : rooted) {
    const auto safe = SafeDosComponents(path);
    ASSERT_TRUE(safe) << path;
    EXPECT_EQ(safe->components, parts) << path;
    EXPECT_TRUE(safe->rooted) << path;
  }
  EXPECT_EQ(SafeDosComponents("data/sub/./f.txt")->components, (Parts{"data", "sub", "f.txt"}));
  EXPECT_FALSE(SafeDosComponents("data/sub/./f.txt")->rooted);
  EXPECT_EQ(SafeDosComponents("caf\xC3\xA9.txt")->components, (Parts{"caf\x82.txt"}));
  EXPECT_EQ(SafeDosComponents("raw\x82.txt")->components, (Parts{"raw\x82.txt"}));
  EXPECT_EQ(SafeDosComponents("console.txt")->components, (Parts{"console.txt"}))
      << "only whole device names";
}

// A Unix header's folders may be named as only the host names them; they still may not climb,
// whichever separator parts them.
TEST(MemberNames, HostFolderNamesPassButStillMayNotClimb) {
  for (const char* path :
       {"a:b/f.txt", "nul/f.txt", "dir?/f.txt", "a:b/", "\xE6\x97\xA5/f.txt", "caf\xE9/f.txt"}) {
    const auto safe = SafeDosComponents(path, true, {}, true);
    ASSERT_TRUE(safe) << path;
    EXPECT_EQ(safe->host.front(), std::string(path).substr(0, std::string(path).find('/')));
    EXPECT_FALSE(safe->rooted) << path;
  }
  EXPECT_FALSE(SafeDosComponents("nul/f.txt")) << "a DOS header's folder";
  for (const char* path : {"../f.txt", "..\\x/f.txt", "a:b/..\\..\\f", "d/../../f", ".."})
    EXPECT_FALSE(SafeDosComponents(path, true, {}, true)) << path;
  // A drive letter before a separator is still one, and taken away.
  for (const char* path : {"c:/f.txt", "C:\\f.txt", "c:"}) {
    const auto safe = SafeDosComponents(path, true, {}, true);
    EXPECT_TRUE(!safe || (safe->rooted && safe->components.front() == "f.txt")) << path;
  }
}

TEST(MemberNames, TheFileNameIsTheLastComponentAsDosAndAsTheHostSeeIt) {
  const struct {
    const char* stored;
    const char* own;  // the header's own name where its '\' are the name's (a Unix header's)
    const char* dos;
    const char* host;  // "" where the path is no safe one
  } cases[] = {
      {"a/b/c.txt", "", "c.txt", "c.txt"},
      {"a\\b.txt", "", "b.txt", "b.txt"},
      {"a\\b.txt", "a\\b.txt", "a\\b.txt", "a\\b.txt"},
      {"d/x\\y\\", "x\\y\\", "x\\y\\", "x\\y\\"},
      {"\\lead", "\\lead", "\\lead", "\\lead"},
      {"d/b.txt", "a\\b.txt", "b.txt", "b.txt"},  // not the path's end: no name of its own
      {"dir/", "", "dir", "dir"},
      {"x//", "", "x", "x"},
      {"plain", "", "plain", "plain"},
      {"/", "", "", ""},
      {"", "", "", ""},
      {"d/caf\xC3\xA9.txt", "", "caf\x82.txt", "caf\xC3\xA9.txt"},
      {"d/caf\xC3\xA9\\x", "caf\xC3\xA9\\x", "caf\x82\\x", "caf\xC3\xA9\\x"},
      // Not UTF-8 as a whole: every byte is taken as CP437, the last component's too.
      {"\xFF/\xC3\xA9", "", "\xC3\xA9", "\xC3\xA9"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(StoredFileName(c.stored, c.own), c.dos) << c.stored;
    const auto safe = SafeDosComponents(c.stored, true, c.own);
    EXPECT_EQ(safe ? safe->host.back() : "", c.host) << c.stored;
    if (safe) {
      EXPECT_EQ(safe->host.size(), safe->components.size()) << c.stored;
    }
  }
}

TEST(MemberNames, DisplayNamesAreUniqueWithinTheArchive) {
  ShortNames names;
  EXPECT_EQ(names.Next("readme.txt"), "README.TXT");
  EXPECT_EQ(names.Next("README.TXT"), "README~1.TXT") << "the same name in another folder";
  EXPECT_EQ(names.Next("My Documents.txt"), "MYDOCU~1.TXT");
  EXPECT_EQ(names.Next("My Documents2.txt"), "MYDOCU~2.TXT");
  EXPECT_EQ(names.Next("MYDOCU~4.TXT"), "MYDOCU~4.TXT");
  EXPECT_EQ(names.Next("My Documents3.txt"), "MYDOCU~3.TXT");
  EXPECT_EQ(names.Next("My Documents4.txt"), "MYDOCU~5.TXT") << "a name taken is passed over";
  EXPECT_EQ(names.Next("MYDOCU~1.TXT"), "MYDOCU~6.TXT");
}

}  // namespace
}  // namespace platform::programs

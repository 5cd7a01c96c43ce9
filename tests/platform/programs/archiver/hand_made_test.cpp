// SPDX-License-Identifier: MIT
// Archives of other systems' LZH tools, built byte by byte: every header level, the OS ids
// and the extended headers they write. Each extracts as the lhasa tool extracts it (names,
// bytes, times) and lists every file on a "+" line.
#include <ostream>
#include <string>
#include <vector>

#include "platform/programs/archiver/lh5_encoder.h"
#include "platform/programs/archiver/lzh_header.h"
#include "tests/platform/programs/archiver/archiver_trees.h"
#include "tests/platform/programs/archiver/hand_made_archives.h"
#include "tests/platform/programs/archiver/machine_fixture.h"

namespace platform::programs {
namespace {

using hand::Extended;
using hand::Member;

const std::uint32_t kDosTime = hand::DosTime(2019, 6, 15, 12, 30, 10);
constexpr std::uint32_t kUnixTime = 1560601810;

std::string Le32(std::uint32_t value) {
  std::string out;
  hand::Le(out, value, 4);
  return out;
}

// A Macintosh file in a 128-byte MacBinary header: name, type and creator, the forks' lengths
// and the modification time (seconds since 1904), the data fork padded to 128 bytes, no
// resource fork. MacLHA writes version I's form (nothing after the times); `crc` makes it
// version II's, with its own CRC-16/XMODEM, which MacLHA does not write.
std::string MacBinary(const std::string& name, const std::string& data, std::uint32_t unix_time,
                      bool crc = false) {
  std::string header(128, '\0');
  header[1] = static_cast<char>(name.size());
  header.replace(2, name.size(), name);
  header.replace(65, 8, "TEXTttxt");
  const auto big_endian = [&](std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) header[at + i] = static_cast<char>(value >> (8 * (3 - i)));
  };
  big_endian(83, static_cast<std::uint32_t>(data.size()));
  constexpr std::uint32_t kMacEpoch = 2082844800;  // 1904-01-01 to 1970-01-01
  big_endian(91, unix_time + kMacEpoch);
  big_endian(95, unix_time + kMacEpoch);
  if (crc) {
    header[122] = static_cast<char>(129);
    header[123] = static_cast<char>(129);
    std::uint16_t sum = 0;
    for (int i = 0; i < 124; ++i) {
      sum ^= static_cast<std::uint16_t>(static_cast<unsigned char>(header[i]) << 8);
      for (int bit = 0; bit < 8; ++bit)
        sum = (sum & 0x8000) ? static_cast<std::uint16_t>((sum << 1) ^ 0x1021) : sum << 1;
    }
    header[124] = static_cast<char>(sum >> 8);
    header[125] = static_cast<char>(sum);
  }
  return header + data + std::string((128 - data.size() % 128) % 128, '\0');
}

struct HandCase {
  const char* name;
  std::vector<Member> members;
  std::size_t files;  // as lhasa extracts them
};
void PrintTo(const HandCase& c, std::ostream* out) { *out << c.name; }

std::vector<HandCase> Cases() {
  const std::string text = samples::Text(3000);
  const std::string bytes = samples::Random(500, 11);
  Member level0{.level = 0, .base_name = "DOCS\\README.TXT", .data = text, .time = kDosTime};
  Member level0_plain{.level = 0, .base_name = "PLAIN.TXT", .data = "plain", .time = kDosTime};
  Member level1_dos{.level = 1,
                    .os = 'M',
                    .base_name = "NOTES.TXT",
                    .extended = {{hand::kFolder, std::string("PROJ\xFF"
                                                             "OLD\xFF")}},
                    .data = text,
                    .time = kDosTime};
  Member level1_amiga{.level = 1,
                      .os = 'A',
                      .base_name = "Readme.info",
                      .extended = {{hand::kComment, "an Amiga file note"},
                                   {hand::kFolder, std::string("Work\xFF")}},
                      .data = bytes,
                      .time = kDosTime};
  Member level1_human{.level = 1,
                      .os = 'H',
                      .base_name = "GAME.X",
                      .extended = {{hand::kFolder, std::string("X68\xFF")}},
                      .data = bytes,
                      .time = kDosTime};
  Member level2_unix{.level = 2,
                     .os = 'U',
                     .extended = {{hand::kName, "run.sh"},
                                  {hand::kFolder, std::string("bin\xFF")},
                                  {hand::kUnixMode, std::string("\xED\x81", 2)},
                                  {hand::kUnixOwner, std::string("\xE8\x03\xE8\x03", 4)},
                                  {hand::kUnixTime, Le32(kUnixTime + 100)}},
                     .data = "#!/bin/sh\necho hi\n",
                     .time = kUnixTime};
  Member level2_unix_folder{.level = 2,
                            .os = 'U',
                            .extended = {{hand::kFolder, std::string("empty\xFF")}},
                            .time = kUnixTime,
                            .method = "-lhd-"};
  Member level2_win{.level = 2,
                    .os = 'w',
                    .extended = {{hand::kName, "Long Name File.txt"},
                                 {hand::kDosAttributes, std::string("\x20\x00", 2)},
                                 {hand::kWindowsTimes, std::string(24, '\x01')}},
                    .data = text,
                    .time = kUnixTime};
  Member level2_os2{.level = 2,
                    .os = '2',
                    .extended = {{hand::kName, "STARTUP.CMD"},
                                 {hand::kOs2Attributes, std::string("\x00\x04.LONGNAME", 12)}},
                    .data = "@echo off\r\n",
                    .time = kUnixTime};
  Member level2_os9{.level = 2,
                    .os = '9',
                    .extended = {{hand::kName, "startup"}},
                    .data = "setime\n",
                    .time = kUnixTime};
  Member level3_os9{.level = 3,
                    .os = 'K',
                    .extended = {{hand::kName, "prog.c"},
                                 {hand::kFolder, std::string("src\xFF")},
                                 {hand::kComment, "level 3, four-byte sizes"}},
                    .data = text,
                    .time = kUnixTime};
  // A Macintosh member that is not wrapped stays as it is.
  Member level2_mac{.level = 2,
                    .os = 'm',
                    .extended = {{hand::kName, "Read Me"}},
                    .data = text,
                    .time = kUnixTime};
  // Compressed by the test itself (the encoder is not ready while the cases are made).
  const auto lh5 = [](Member m) {
    m.method = "-lh5-";
    return m;
  };
  // MacLHA's members: levels 1 and 2, wrapped; lhasa gives the data fork. A wrapping MacLHA does
  // not write stays as it is.
  const Member level1_maclha{.level = 1,
                             .os = 'm',
                             .base_name = "Read Me",
                             .data = MacBinary("Read Me", text, kUnixTime),
                             .time = kDosTime};
  const Member level2_maclha{.level = 2,
                             .os = 'm',
                             .extended = {{hand::kName, "Read Me"}},
                             .data = MacBinary("Read Me", text, kUnixTime),
                             .time = kUnixTime};
  Member level2_macbinary2 = level2_maclha;
  level2_macbinary2.data = MacBinary("Read Me", text, kUnixTime, true);
  // The Amiga tools' levels 0 and 1: a file comment after a NUL in the name field.
  const Member level0_amiga_note{.level = 0,
                                 .base_name = std::string("Work\\notes.txt\0a file note", 26),
                                 .data = text,
                                 .time = kDosTime};
  const Member level1_amiga_note{.level = 1,
                                 .os = 'A',
                                 .base_name = std::string("notes.txt\0a file note", 21),
                                 .data = bytes,
                                 .time = kDosTime};
  return {
      {"Level1MacLhaWrapped", {level1_maclha}, 1},
      {"Level1MacLhaWrappedLh5", {lh5(level1_maclha)}, 1},
      {"Level2MacLhaWrapped", {level2_maclha}, 1},
      {"Level2MacLhaWrappedLh5", {lh5(level2_maclha)}, 1},
      {"Level2MacBinaryII", {level2_macbinary2}, 1},
      {"Level0AmigaNote", {level0_amiga_note}, 1},
      {"Level1AmigaNote", {level1_amiga_note}, 1},
      {"Level1AmigaNoteLh5", {lh5(level1_amiga_note)}, 1},
      {"Level0Dos", {level0, level0_plain}, 2},
      {"Level1DosFolders", {level1_dos}, 1},
      {"Level1AmigaNoteAndFolder", {level1_amiga}, 1},
      {"Level1Human68k", {level1_human}, 1},
      {"Level2UnixModeOwnerTime", {level2_unix_folder, level2_unix}, 1},
      {"Level2WindowsTimesAttributes", {level2_win}, 1},
      {"Level2Os2ExtendedAttributes", {level2_os2}, 1},
      {"Level2Os9", {level2_os9}, 1},
      {"Level3Os9Comment", {level3_os9}, 1},
      {"Level2MacLha", {level2_mac}, 1},
  };
}

class HandMade : public ArchiverMachine, public ::testing::WithParamInterface<HandCase> {};

TEST_P(HandMade, ExtractsAsLhasaDoesAndListsEveryFile) {
  if (!Host("command -v lhasa")) GTEST_SKIP() << "lhasa is not installed: no peer to compare with";
  std::string archive;
  for (Member member : GetParam().members) {
    if (member.method == "-lh5-")
      member.packed = CompressLh5(Bytes(member.data.data(), member.data.size())).Finish();
    archive += hand::Bytes(member);
  }
  archive += std::string(1, kEndOfArchive);
  Write(C("CASE.LZH"), archive);
  const Tree expected = LhasaTree(C("CASE.LZH"));
  ASSERT_EQ(expected.size(), GetParam().files) << "lhasa extracts the case";

  fs::create_directories(C("out"));
  Run("cd \\out");
  Run("lha e /x \\CASE");
  Run("cd \\");
  EXPECT_EQ(HostTree(C("out")), expected) << Screen();
  Run("lha l CASE > case.lst");
  EXPECT_EQ(Listed(Read(C("case.lst"))).size(), GetParam().files) << Read(C("case.lst"));
}

TEST_F(ArchiverMachine, MacLhaMembersGiveTheFilesDataWithoutItsWrapping) {
  const std::string text = samples::Text(1000);
  const Member mac{.level = 2,
                   .os = 'm',
                   .extended = {{hand::kName, "Read Me"}},
                   .data = MacBinary("Read Me", text, kUnixTime),
                   .time = kUnixTime};
  Write(C("MAC.LZH"), hand::Bytes(mac) + std::string(1, kEndOfArchive));
  Run("lha e /x MAC");
  EXPECT_EQ(Read(C("Read Me")), text) << Screen();
  EXPECT_EQ(UnixTime(C("Read Me")), kUnixTime);
  // The wrapping's CRC is the archive's: a damaged resource fork or padding still fails it.
  std::string damaged = Read(C("MAC.LZH"));
  damaged[damaged.size() - 2] ^= 0x01;
  Write(C("BAD.LZH"), damaged);
  fs::create_directories(C("bad"));
  Run("cd \\bad");
  Run("lha e /x \\BAD");
  Run("cd \\");
  EXPECT_FALSE(fs::exists(C("bad/Read Me")));
  EXPECT_NE(Screen().find("CRC error"), std::string::npos) << Screen();
}

// A header that does not look like one to the library (a method byte off) would have it find
// the next member instead, were a member read again from its header's offset. Each file holds
// its own member's data, or is refused with words.
TEST_F(ArchiverMachine, AMemberIsNeverWrittenWithAnotherMembersData) {
  const auto member = [](int level, const std::string& name, const std::string& method) {
    Member m{.level = level, .data = "the data of " + name, .method = method};
    if (level < 2)
      m.base_name = name;
    else
      m.extended = {{hand::kName, name}};
    m.time = level < 2 ? kDosTime : kUnixTime;
    return m;
  };
  for (const int level : {0, 1, 2}) {
    SCOPED_TRACE(level);
    Write(C("ODD.LZH"), hand::Bytes(member(level, "first.txt", "-lh0-")) +
                            hand::Bytes(member(level, "odd.txt", "-lh0_")) +
                            hand::Bytes(member(level, "next.txt", "-lh0-")) +
                            std::string(1, kEndOfArchive));
    fs::remove_all(C("out"));
    fs::create_directories(C("out"));
    Run("cd \\out");
    Run("lha e \\ODD");
    Run("cd \\");
    EXPECT_FALSE(fs::exists(C("out/odd.txt"))) << Read(C("out/odd.txt"));
    EXPECT_EQ(Read(C("out/first.txt")), "the data of first.txt") << Screen();
    EXPECT_EQ(Read(C("out/next.txt")), "the data of next.txt") << Screen();
    EXPECT_NE(Screen().find("odd.txt: unknown method -lh0_, not extracted"), std::string::npos)
        << Screen();
  }
}

// Members of one name: each later one finds the file of the one before and is asked about,
// in archive order, however many members are on their way at once.
TEST_F(ArchiverMachine, ALaterMemberOfTheSameNameFindsItTaken) {
  constexpr int kNames = 60;
  std::string archive;
  for (const char* round : {"first", "second"})
    for (int i = 0; i < kNames; ++i)
      archive += hand::Bytes(Member{.level = 2,
                                    .extended = {{hand::kName, "F" + std::to_string(i) + ".TXT"}},
                                    .data = round + std::to_string(i)});
  Write(C("TWICE.LZH"), archive + std::string(1, kEndOfArchive));
  for (const char* answer : {"n", "y"}) {
    SCOPED_TRACE(answer);
    fs::remove_all(C("out"));
    fs::create_directories(C("out"));
    for (int i = 0; i < kNames; ++i) Keys({answer});
    Run("cd \\out");
    Run("lha e \\TWICE");
    Run("cd \\");
    const std::string kept = answer == std::string("n") ? "first" : "second";
    for (int i = 0; i < kNames; ++i)
      ASSERT_EQ(Read(C("out/f" + std::to_string(i) + ".txt")), kept + std::to_string(i))
          << Screen();
  }
}

// A member whose header says its data runs past the archive's end is cut off: refused with
// words, as the library's reader and lhasa refuse it, even where the bytes left are its whole
// data with the right CRC (a stored member), at every level.
TEST_F(ArchiverMachine, AMemberCutOffByTheArchivesEndIsRefused) {
  const std::string data = "the data of next";
  for (const int level : {0, 1, 2}) {
    SCOPED_TRACE(level);
    Member cut{.level = level, .data = data, .packed = data + std::string(512, 'x')};
    if (level < 2)
      cut.base_name = "next.txt";
    else
      cut.extended = {{hand::kName, "next.txt"}};
    cut.time = level < 2 ? kDosTime : kUnixTime;
    std::string archive = hand::Bytes(cut);
    archive.resize(archive.size() - 512);
    Write(C("CUT.LZH"), archive);
    fs::remove_all(C("out"));
    fs::create_directories(C("out"));
    Run("cd \\out");
    const int status = Run("lha e \\CUT");
    Run("cd \\");
    EXPECT_FALSE(fs::exists(C("out/next.txt"))) << Read(C("out/next.txt"));
    EXPECT_NE(Screen().find("truncated or damaged member data"), std::string::npos) << Screen();
    EXPECT_NE(status, 0);
  }
}

// A damaged header ends the listing; the files written before it are there, and said.
TEST_F(ArchiverMachine, EveryFileWrittenBeforeADamagedHeaderIsSaid) {
  const Member good{.level = 2, .extended = {{hand::kName, "good.txt"}}, .data = "good"};
  std::string damaged = hand::Bytes(Member{.level = 2, .extended = {{hand::kName, "bad.txt"}}});
  damaged[0] = '\x01';  // a header size no header has
  Write(C("DAMAGED.LZH"), hand::Bytes(good) + damaged + std::string(1, kEndOfArchive));
  Run("lha e DAMAGED");
  EXPECT_EQ(Read(C("good.txt")), "good");
  EXPECT_NE(Screen().find("Melting  good.txt"), std::string::npos) << Screen();
  EXPECT_NE(Screen().find("damaged header"), std::string::npos) << Screen();
}

INSTANTIATE_TEST_SUITE_P(Systems, HandMade, ::testing::ValuesIn(Cases()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace platform::programs

// SPDX-License-Identifier: MIT
// Our -lh5- decoder: it gives back what the encoder took, and on any stream at all a member
// reads exactly as the library's decoder alone reads it, with the same error.
#include "platform/programs/archiver/lh5_decoder.h"

#include <gtest/gtest.h>
#include <lhasa.h>

#include <cstring>
#include <map>
#include <random>
#include <stdexcept>
#include <string>

#include "platform/programs/archiver/bit_stream.h"
#include "platform/programs/archiver/lh5_encoder.h"
#include "platform/programs/archiver/lzh_reader.h"
#include "platform/programs/common/crc.h"
#include "tests/platform/programs/archiver/samples.h"
#include "tests/support/host_files.h"

namespace platform::programs {
namespace {

std::string Compressed(const std::string& data) {
  return CompressLh5(Bytes(data.data(), data.size())).Finish();
}

// What our decoder gives, read `step` bytes at a time; Unusual goes through.
std::string OwnDecoding(const std::string& stream, std::size_t size, std::size_t step) {
  std::size_t at = 0;
  lh5::Decoder decoder(
      [&](std::span<std::uint8_t> piece) {
        const std::size_t n = std::min(piece.size(), stream.size() - at);
        std::memcpy(piece.data(), stream.data() + at, n);
        at += n;
        return n;
      },
      1000, size);
  std::string out;
  std::string buffer(step, '\0');
  while (const std::size_t n = decoder.Read(buffer)) out.append(buffer, 0, n);
  return out;
}

// A member's data as MemberData gives it, or its error.
struct Outcome {
  std::string data;
  std::string error;
  bool operator==(const Outcome&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Outcome& o) {
  return out << o.data.size() << " bytes, error \"" << o.error << "\"";
}

MemberInfo Listed(const std::string& stream, std::size_t size, std::uint16_t crc) {
  MemberInfo listed;
  listed.method = "-lh5-";
  listed.known_method = true;
  listed.size = size;
  listed.crc = crc;
  listed.end_offset = stream.size();
  return listed;
}

Outcome ThroughMemberData(const std::string& stream, std::size_t size, std::uint16_t crc) {
  MemorySource source(stream);
  Outcome outcome;
  try {
    MemberData data(source, Listed(stream, size, crc));
    std::string buffer(4096, '\0');
    while (const std::size_t n = data.Read(buffer)) outcome.data.append(buffer, 0, n);
  } catch (const LzhError& e) {
    outcome.error = e.what();
  }
  return outcome;
}

// The library's decoder alone, checked for length and CRC as a member is.
Outcome ThroughLibrary(const std::string& stream, std::size_t size, std::uint16_t crc) {
  struct Input {
    const std::string& bytes;
    std::size_t at = 0;
  } input{stream};
  auto read = [](void* buffer, std::size_t length, void* self) -> std::size_t {
    auto& in = *static_cast<Input*>(self);
    const std::size_t n = std::min(length, in.bytes.size() - in.at);
    std::memcpy(buffer, in.bytes.data() + in.at, n);
    in.at += n;
    return n;
  };
  std::string method = "-lh5-";
  LHADecoder* decoder = lha_decoder_new(lha_decoder_for_name(method.data()), read, &input, size);
  Outcome outcome;
  std::string buffer(4096, '\0');
  while (outcome.data.size() < size) {
    const std::size_t want = std::min(buffer.size(), size - outcome.data.size());
    const std::size_t n =
        lha_decoder_read(decoder, reinterpret_cast<std::uint8_t*>(buffer.data()), want);
    if (n == 0) break;
    outcome.data.append(buffer, 0, n);
  }
  lha_decoder_free(decoder);
  if (outcome.data.size() != size) {
    outcome.error = "truncated or damaged member data";
  } else if (Crc16(0, Bytes(outcome.data.data(), size)) != crc) {
    outcome.error = "CRC error";
  }
  // A member that fails gives what came before its error: only the error is compared.
  if (!outcome.error.empty()) outcome.data.clear();
  return outcome;
}

Outcome Compared(Outcome outcome) {
  if (!outcome.error.empty()) outcome.data.clear();
  return outcome;
}

TEST(Lh5Decoder, GivesBackWhatTheEncoderTookInReadsOfAnySize) {
  const struct {
    const char* name;
    std::string data;
  } cases[] = {
      {"empty", ""},
      {"one byte", "x"},
      {"a run longer than a match", std::string(5000, 'a')},
      {"text", samples::Text(40000)},
      {"random", samples::Random(70000, 5)},
      {"mixed, many blocks and windows", samples::Mixed(400000)},
  };
  for (const auto& c : cases) {
    const std::string stream = Compressed(c.data);
    for (const std::size_t step : {std::size_t{1}, std::size_t{777}, std::size_t{1} << 16}) {
      std::string out;
      ASSERT_NO_THROW(out = OwnDecoding(stream, c.data.size(), step)) << c.name << " " << step;
      EXPECT_EQ(out, c.data) << c.name << " " << step;
    }
  }
}

// The streams of another encoder, with its own choices of blocks and tables, decode on our
// own: none is left to the library.
TEST(Lh5Decoder, DecodesTheStreamsOfJlhaOnItsOwn) {
  const testing::TempFolder folder;
  const std::map<std::string, std::string> files = {
      {"empty", ""},
      {"run", std::string(100000, 'z')},
      {"text", samples::Text(300000)},
      {"random", samples::Random(50000, 3)},
      {"mixed", samples::Mixed(600000)},
  };
  for (const auto& [name, data] : files) testing::WriteHostFile(folder.path() / name, data);
  ASSERT_EQ(
      std::system(("cd '" + folder.path().string() + "' && jlha a J.LZH * >/dev/null").c_str()), 0);
  MemorySource archive(testing::ReadHostFile(folder.path() / "J.LZH"));
  LzhReader reader(archive);
  MemberInfo member;
  std::size_t lh5 = 0;
  while (reader.Next(member)) {
    if (member.method != "-lh5-") continue;
    ++lh5;
    std::string stream(member.end_offset - member.data_offset, '\0');
    archive.ReadAt(member.data_offset, stream);
    EXPECT_EQ(OwnDecoding(stream, member.size, 1 << 16), files.at(member.path)) << member.path;
  }
  EXPECT_GE(lh5, 3u) << "jlha stores what does not shrink";
}

// A block of one symbol in each table, taking no bits a token: `tokens` of `literal`, whose
// matches (256 and above) are at the position code `position`.
BitStream OneSymbolBlock(std::uint32_t tokens, std::uint32_t literal, std::uint32_t position) {
  BitStream out;
  out.Put(tokens, 16);
  out.Put(0, 5);  // the code-length table: one symbol
  out.Put(0, 5);
  out.Put(0, 9);  // the literal table: one symbol
  out.Put(literal, 9);
  out.Put(0, 4);  // the position table: one symbol
  out.Put(position, 4);
  return out;
}

TEST(Lh5Decoder, StopsAtWhatNoEncoderWritesAndTheMemberReadsAsTheLibraryReadsIt) {
  const std::string text = samples::Text(20000);
  const auto with_tail = [&](const BitStream& tail) {
    BitStream out = CompressLh5(Bytes(text.data(), text.size()));
    out.Append(tail);
    return out.Finish();
  };
  const auto over_full = [] {  // three codes of one bit
    BitStream out;
    out.Put(1, 16);
    out.Put(3, 5);
    for (int i = 0; i < 3; ++i) out.Put(1, 3);
    out.Put(0, 2);
    return out;
  };
  BitStream no_such_code;  // the code-length table holds "0" only; "1" comes
  no_such_code.Put(1, 16);
  no_such_code.Put(2, 5);
  no_such_code.Put(1, 3);
  no_such_code.Put(0, 3);
  no_such_code.Put(1, 9);
  no_such_code.Put(1, 1);
  const struct {
    const char* name;
    std::string stream;
    std::size_t size;
  } cases[] = {
      {"a block of no tokens", OneSymbolBlock(0, 'a', 0).Finish(), 10},
      {"a table of more codes than room", over_full().Finish(), 10},
      {"a code no table holds", no_such_code.Finish(), 10},
      {"a match before the data's start", OneSymbolBlock(4, 256, 1).Finish(), 12},
      {"a first match one byte back", OneSymbolBlock(4, 256, 0).Finish(), 12},
      {"input that ends in a block's head", OneSymbolBlock(4, 'a', 0).Finish().substr(0, 1), 4},
      {"a later block of no tokens", with_tail(OneSymbolBlock(0, 'a', 0)), text.size() + 5},
      {"a later table of more codes than room", with_tail(over_full()), text.size() + 10},
  };
  for (const auto& c : cases) {
    EXPECT_THROW(OwnDecoding(c.stream, c.size, 4096), lh5::Unusual) << c.name;
    // As the library gives it, with its CRC right and wrong.
    const Outcome library = ThroughLibrary(c.stream, c.size, 0);
    const std::uint16_t right = Crc16(0, Bytes(library.data.data(), library.data.size()));
    for (const std::uint16_t crc : {right, static_cast<std::uint16_t>(right ^ 1)}) {
      EXPECT_EQ(Compared(ThroughMemberData(c.stream, c.size, crc)),
                ThroughLibrary(c.stream, c.size, crc))
          << c.name << " crc " << crc;
    }
  }
}

// A medium that fails after its first `good` bytes.
class FailingSource final : public ByteSource {
 public:
  FailingSource(std::string bytes, std::size_t good) : bytes_(std::move(bytes)), good_(good) {}
  std::size_t ReadAt(std::uint64_t offset, std::span<char> buffer) override {
    if (offset + buffer.size() > good_) throw std::runtime_error("read fault");
    return MemorySource(bytes_).ReadAt(offset, buffer);
  }
  std::uint64_t Size() override { return bytes_.size(); }

 private:
  std::string bytes_;
  std::size_t good_;
};

TEST(Lh5Decoder, AMediumThatFailsReadsAsDataCutShort) {
  const std::string data = samples::Random(200000, 4);
  const std::string stream = Compressed(data);
  FailingSource source(stream, stream.size() / 2);
  MemberData member(source, Listed(stream, data.size(), Crc16(0, Bytes(data.data(), data.size()))));
  std::string buffer(1 << 16, '\0');
  try {
    while (member.Read(buffer) != 0) {
    }
    FAIL() << "read to its end";
  } catch (const LzhError& e) {
    EXPECT_STREQ(e.what(), "truncated or damaged member data");
  }
}

// Damaged streams, bits flipped anywhere: whatever either decoder makes of them, a member
// reads the same, bytes and error, as through the library alone.
TEST(Lh5Decoder, ADamagedStreamReadsAsThroughTheLibraryAlone) {
  const std::string data = samples::Text(6000) + samples::Random(3000, 9) + samples::Text(6000);
  const std::string stream = Compressed(data);
  const std::uint16_t crc = Crc16(0, Bytes(data.data(), data.size()));
  std::mt19937 random(17);
  for (int round = 0; round < 1500; ++round) {
    std::string damaged = stream;
    const int flips = 1 + round % 3;
    // Most flips land in the tables at the stream's head, where they make the odd streams.
    const std::size_t reach =
        round % 2 ? damaged.size() : std::min<std::size_t>(damaged.size(), 80);
    for (int f = 0; f < flips; ++f)
      damaged[random() % reach] ^= static_cast<char>(1 << random() % 8);
    const std::string cut = round % 5 == 0 ? damaged.substr(0, random() % damaged.size()) : damaged;
    const Outcome library = ThroughLibrary(cut, data.size(), crc);
    ASSERT_EQ(Compared(ThroughMemberData(cut, data.size(), crc)), library) << "round " << round;
  }
}

}  // namespace
}  // namespace platform::programs

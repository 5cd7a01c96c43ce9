// SPDX-License-Identifier: MIT
// The -lh5- encoder's parse on inputs that stress it, read back by our reader and by the peer
// LZH tools; pieces of a member compressed apart; lha a's output the same on any number of
// threads.
#include "platform/programs/archiver/lh5_encoder.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <numeric>
#include <random>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/core/timer.h"
#include "platform/programs/archiver/lh5_matches.h"
#include "platform/programs/archiver/lh5_parse.h"
#include "platform/programs/archiver/lha_command.h"
#include "platform/programs/archiver/lzh_header.h"
#include "platform/programs/archiver/lzh_reader.h"
#include "platform/programs/common/crc.h"
#include "platform/shell/streams.h"
#include "tests/platform/programs/archiver/machine_fixture.h"

namespace platform::programs {
namespace {

struct Input {
  std::string name;
  std::string bytes;
};

// Runs of every length from 1 to 300, of alternating bytes.
std::string Runs() {
  std::string out;
  for (int length = 1; length <= 300; ++length) out += std::string(length, "xy"[length % 2]);
  return out;
}

// Every byte value once, then in 64 shuffled rounds.
std::string AllByteValues() {
  std::string round(256, '\0');
  std::iota(round.begin(), round.end(), '\0');
  std::string out = round;
  std::mt19937 engine(11);
  for (int i = 0; i < 64; ++i) {
    std::shuffle(round.begin(), round.end(), engine);
    out += round;
  }
  return out;
}

// Random bytes repeated right at the window's reach, and one byte past it.
std::string Twice(std::size_t size, unsigned seed) {
  const std::string r = samples::Random(size, seed);
  return r + r;
}

// Text, then random bytes repeated in long matches, then other random bytes and the repeat
// again: the tables change in the middle of long matches, so blocks end inside them.
std::string LongMatchesAcrossTableChanges() {
  const std::string r = samples::Random(30000, 5);
  std::string changed = r;
  for (std::size_t i = 0; i < changed.size(); i += 4000) changed[i] ^= 0x5A;
  return samples::Text(60000) + r + r + changed + samples::Random(50000, 6) + r +
         std::string(70000, '\0') + samples::Text(20000);
}

std::vector<Input> Inputs() {
  return {
      {"empty", ""},
      {"one-byte", "a"},
      {"two-bytes", "ab"},
      {"runs", Runs()},
      {"one-byte-run", std::string(300000, 'z')},
      {"all-byte-values", AllByteValues()},
      {"text-8191", samples::Text(8191)},
      {"text-8192", samples::Text(8192)},
      {"text-8193", samples::Text(8193)},
      {"repeat-at-8191", Twice(8191, 7)},
      {"repeat-at-8192", Twice(8192, 8)},
      {"text-65537", samples::Text(65537)},
      {"repeat-across-65536", Twice(40000, 16)},
      {"random", samples::Random(100000, 9)},
      {"random-1MiB", samples::Random(1 << 20, 10)},
      {"long-matches-across-tables", LongMatchesAcrossTableChanges()},
      {"mixed-2MiB", samples::Mixed(2 << 20)},
  };
}

std::string Packed(const std::string& data) {
  return CompressLh5(Bytes(data.data(), data.size())).Finish();
}

// The member's bytes compressed in pieces of `piece` bytes, each with the bytes before it as
// lha a hands them out (or none), the streams joined.
std::string PackedInPieces(const std::string& data, std::size_t piece, bool with_history) {
  BitStream joined;
  for (std::size_t at = 0; at < data.size(); at += piece) {
    const std::size_t before = with_history ? std::min(at, kLh5History) : 0;
    const std::size_t n = std::min(piece, data.size() - at);
    joined.Append(CompressLh5(Bytes(data.data() + at - before, before + n), before));
  }
  return joined.Finish();
}

// An archive in memory of one -lh5- member per input, named after it.
std::string ArchiveOf(const std::vector<Input>& inputs,
                      std::string (*pack)(const std::string&) = Packed) {
  std::string archive;
  for (const Input& input : inputs) {
    const std::string packed = pack(input.bytes);
    MemberHeader header;
    header.packed_size = static_cast<std::uint32_t>(packed.size());
    header.original_size = static_cast<std::uint32_t>(input.bytes.size());
    header.unix_time = 1700000000;
    header.crc = Crc16(0, Bytes(input.bytes.data(), input.bytes.size()));
    header.path = {input.name};
    archive += EncodeLevel2(header) + packed;
  }
  return archive + std::string(1, kEndOfArchive);
}

// Every member our reader finds, by name.
std::map<std::string, std::string> ReadAll(const std::string& archive) {
  MemorySource source(archive);
  LzhReader reader(source);
  std::map<std::string, std::string> members;
  MemberInfo info;
  while (reader.Next(info)) {
    std::string& out = members[info.path];
    EXPECT_EQ(info.method, "-lh5-") << info.path;
    char buffer[4096];
    while (std::size_t n = reader.Read(buffer)) out.append(buffer, n);
  }
  return members;
}

// The bytes the tokens stand for, after `before`; fails the test on a token no decoder takes.
std::string Replay(const lh5::Tokens& tokens, std::string before) {
  const std::size_t start = before.size();
  for (std::size_t t = 0; t < tokens.size(); ++t) {
    const int code = tokens.code[t];
    if (code < 256) {
      before += static_cast<char>(code);
      continue;
    }
    const std::size_t length = static_cast<std::size_t>(code - 256 + lh5::kMinMatch);
    const std::size_t distance = tokens.position[t] + 1u;
    EXPECT_LE(length, static_cast<std::size_t>(lh5::kMaxMatch));
    EXPECT_LE(distance, lh5::kMaxDistance);
    if (distance > before.size()) {
      ADD_FAILURE() << "a match reaching before the data, token " << t;
      return {};
    }
    for (std::size_t k = 0; k < length; ++k) before += before[before.size() - distance];
  }
  return before.substr(start);
}

// Where `got` first differs from `want`; want.size() when they are the same.
std::size_t FirstDifference(const std::string& got, const std::string& want) {
  const auto [a, b] = std::mismatch(got.begin(), got.end(), want.begin(), want.end());
  return a == got.end() && b == want.end() ? want.size()
                                           : static_cast<std::size_t>(a - got.begin());
}

// Costs that favour one symbol and make the rest dear, so that the parse takes whatever
// path that symbol opens, the code of a match two bytes long (255) above all.
lh5::Costs Skewed(int cheap, unsigned seed) {
  std::mt19937 engine(seed);
  lh5::Costs costs;
  for (float& c : costs.literal) c = static_cast<float>(6 + engine() % 10);
  for (float& c : costs.position) c = static_cast<float>(engine() % 4);
  costs.literal[cheap] = 0.25f;
  return costs;
}

TEST(Lh5Parse, EveryStretchUnderAnyCostsGivesBackItsBytes) {
  const std::string history = samples::Text(9000);
  const std::string piece = samples::Text(3000) + Runs() + samples::Random(2000, 14) +
                            std::string(700, '\xFF') + samples::Text(5000);
  const std::string data = history + piece;
  const auto bytes = Bytes(data.data(), data.size());
  lh5::Matches matches;
  matches.Find(bytes, history.size());
  lh5::Parser parser(bytes.subspan(history.size()), matches);
  std::mt19937 engine(15);
  for (int trial = 0; trial < 60; ++trial) {
    std::size_t begin = engine() % piece.size();
    std::size_t end = begin + 1 + engine() % (piece.size() - begin);
    if (trial < 3) std::tie(begin, end) = std::pair<std::size_t, std::size_t>{0, piece.size()};
    const int cheap = trial % 3 == 0 ? 255 : static_cast<int>(engine() % lh5::kLiteralCodes);
    lh5::Tokens tokens;
    parser.Cheapest(begin, end, Skewed(cheap, engine()), tokens);
    const std::string before = data.substr(0, history.size() + begin);
    const std::string want = piece.substr(begin, end - begin);
    ASSERT_EQ(FirstDifference(Replay(tokens, before), want), want.size())
        << "cheapest parse of [" << begin << ", " << end << ") favouring " << cheap;
    tokens.Clear();
    parser.Lazy(begin, end, tokens);
    ASSERT_EQ(FirstDifference(Replay(tokens, before), want), want.size())
        << "lazy parse of [" << begin << ", " << end << ")";
  }
}

// One finder over every hard input in turn, each searched from an offset into it as a piece
// after the bytes before it: each candidate is a match the window reaches, in the data, and
// longer than the one before it; what an input before left in the finder matches nothing.
TEST(Lh5Matches, EveryCandidateIsAMatchInReachOfItsPosition) {
  lh5::Matches matches;
  std::size_t long_matches = 0;
  for (const Input& input : Inputs()) {
    for (const std::size_t begin : {std::size_t{0}, input.bytes.size() / 3}) {
      const auto data = Bytes(input.bytes.data(), input.bytes.size());
      matches.Find(data, begin);
      ASSERT_EQ(matches.size(), data.size() - begin) << input.name;
      for (std::size_t i = 0; i < matches.size(); ++i) {
        const std::size_t at = begin + i;
        std::size_t before = 0;
        for (const lh5::Candidate& c : matches.At(i)) {
          ASSERT_GT(c.length, before) << input.name << " at " << at;
          ASSERT_GE(c.length, lh5::kMinMatch) << input.name << " at " << at;
          ASSERT_LE(c.length, std::min<std::size_t>(lh5::kMaxMatch, data.size() - at));
          ASSERT_TRUE(c.distance >= 1 && c.distance <= std::min(at, lh5::kMaxDistance))
              << input.name << " at " << at << ": distance " << c.distance;
          ASSERT_TRUE(std::equal(data.begin() + at, data.begin() + at + c.length,
                                 data.begin() + at - c.distance))
              << input.name << " at " << at;
          before = c.length;
          long_matches += c.length == lh5::kMaxMatch;
        }
      }
    }
  }
  EXPECT_GT(long_matches, 0u);
}

class Lh5Encoder : public ArchiverMachine {
 protected:
  // lha a over C:\data with this many threads; the archive's bytes.
  std::string ArchiveOnThreads(unsigned threads) {
    shell::NulInput in;
    shell::NulOutput out;
    VirtualTimer timer;
    const std::string tail = "a /x OUT c:\\data\\*.*";
    shell::ProgramContext context{machine_->dos(),      console_.tty(), in,    out,
                                  machine_->calendar(), timer,          "lha", tail};
    EXPECT_EQ(LhaAdd(context, *ParseLhaCommand(tail), AddOptions{threads}), 0);
    const std::string bytes = Read(C("OUT.LZH"));
    fs::remove(C("OUT.LZH"));
    return bytes;
  }
};

TEST_F(Lh5Encoder, HardInputsComeBackThroughOurReaderAndEveryPeer) {
  const std::vector<Input> inputs = Inputs();
  const std::string archive = ArchiveOf(inputs);
  const auto members = ReadAll(archive);
  ASSERT_EQ(members.size(), inputs.size());
  for (const Input& input : inputs) EXPECT_EQ(members.at(input.name), input.bytes) << input.name;

  Write(home_ / "HARD.LZH", archive);
  const std::string a = "'" + (home_ / "HARD.LZH").string() + "'";
  for (const std::string& extract :
       {"lhasa x " + a, "7z x -y " + a, "bsdtar xf " + a, "jlha x " + a}) {
    const fs::path into = home_ / "peer";
    fs::create_directories(into);
    EXPECT_TRUE(Host("cd '" + into.string() + "' && " + extract)) << extract;
    for (const Input& input : inputs)
      EXPECT_EQ(Read(into / input.name), input.bytes) << extract << ": " << input.name;
    fs::remove_all(into);
  }
}

// Random bytes repeating every 5000 bytes: a piece that cannot reach back into the one
// before starts with 5000 literals.
std::string Repeating(std::size_t size) {
  const std::string r = samples::Random(5000, 12);
  std::string out;
  while (out.size() < size) out += r;
  out.resize(size);
  return out;
}

TEST_F(Lh5Encoder, PiecesReachBackIntoThePieceBefore) {
  const std::vector<Input> inputs = {{"repeating", Repeating(700000)},
                                     {"mixed", samples::Mixed(700000)}};
  const std::string archive =
      ArchiveOf(inputs, [](const std::string& data) { return PackedInPieces(data, 200001, true); });
  const auto members = ReadAll(archive);
  for (const Input& input : inputs) EXPECT_EQ(members.at(input.name), input.bytes) << input.name;
  Write(home_ / "PIECES.LZH", archive);
  EXPECT_TRUE(Host("cd '" + home_.string() + "' && lhasa t PIECES.LZH"));

  const std::string& repeating = inputs[0].bytes;
  EXPECT_LT(PackedInPieces(repeating, 200001, true).size() + 3 * 4500,
            PackedInPieces(repeating, 200001, false).size());
}

// lha a is free to choose its pieces' size: pieces of whole stretches, each with the bytes
// before it, give the stream of the member compressed whole.
TEST(Lh5Pieces, OfWholeStretchesGiveTheStreamOfTheWholeMember) {
  const std::string data = LongMatchesAcrossTableChanges() + samples::Mixed(900000);
  const std::string whole = Packed(data);
  for (const std::size_t piece : {64u << 10, 256u << 10, 1u << 20})
    EXPECT_TRUE(PackedInPieces(data, piece, true) == whole) << "pieces of " << piece;
}

TEST_F(Lh5Encoder, TheSameArchiveOnOneThreadAndOnMany) {
  Write(C("data/BIG.DAT"), samples::Mixed(3 << 20) + Repeating(600000));
  Write(C("data/SMALL.TXT"), samples::Text(30000));
  Write(C("data/sub/RUN.BIN"), std::string(1500000, '\7'));
  const std::string one = ArchiveOnThreads(1);
  const std::string many = ArchiveOnThreads(6);
  ASSERT_GT(one.size(), 1000u);
  EXPECT_TRUE(one == many) << "sizes " << one.size() << " and " << many.size();
}

}  // namespace
}  // namespace platform::programs

// SPDX-License-Identifier: MIT
#include "platform/terminal/key_decoder.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>
#include <vector>

#include "platform/core/keys.h"

namespace {

using platform::keys::Extended;
namespace keys = platform::keys;
using platform::terminal::KeyDecoder;

constexpr std::int64_t kLater = KeyDecoder::kEscapeWaitMicros;

KeyDecoder MakeDecoder(bool utf8 = true) {
  return KeyDecoder(platform::terminal::CommonKeySequences(), utf8);
}

std::vector<std::string> Drain(KeyDecoder& decoder, std::int64_t now) {
  std::vector<std::string> out;
  while (auto key = decoder.Next(now)) out.push_back(*key);
  return out;
}

// Everything fed at once, then read after the terminal has long gone quiet.
std::vector<std::string> DecodeAll(std::string_view bytes, bool utf8 = true) {
  KeyDecoder decoder = MakeDecoder(utf8);
  decoder.Feed(bytes, 0);
  std::vector<std::string> out = Drain(decoder, 0);
  for (const std::string& key : Drain(decoder, kLater)) out.push_back(key);
  return out;
}

TEST(KeyDecoder, DecodesTheKeysOfCommonTerminals) {
  struct Case {
    std::string bytes;
    std::vector<std::string> keys;
  };
  const std::vector<Case> cases = {
      {"\x1b[A", {Extended(keys::kUp)}},
      {"\x1bOB", {Extended(keys::kDown)}},
      {"\x1b[C", {Extended(keys::kRight)}},
      {"\x1bOD", {Extended(keys::kLeft)}},
      {"\x1b[H", {Extended(keys::kHome)}},
      {"\x1b[1~", {Extended(keys::kHome)}},
      {"\x1bOF", {Extended(keys::kEnd)}},
      {"\x1b[4~", {Extended(keys::kEnd)}},
      {"\x1b[2~", {Extended(keys::kIns)}},
      {"\x1b[3~", {Extended(keys::kDel)}},
      {"\x1b[5~", {Extended(keys::kPgUp)}},
      {"\x1b[6~", {Extended(keys::kPgDn)}},
      {"\x1bOP", {Extended(keys::kF1)}},
      {"\x1b[11~", {Extended(keys::kF1)}},
      {"\x1b[[A", {Extended(keys::kF1)}},
      {"\x1b[15~", {Extended(keys::kF1 + 4)}},
      {"\x1b[21~", {Extended(keys::kF10)}},
      {"\x1bOM", {"\r"}},
      {"\r", {"\r"}},
      {"\n", {"\r"}},
      {"\x7f", {"\b"}},
      {"\b", {"\b"}},
      {"\t", {"\t"}},
      {" a~", {" ", "a", "~"}},
      {"\xc3\xa9", {"\x82"}},
      {"\xe2\x82\xac", {}},  // no euro sign in CP437
      {"\x1b", {"\x1b"}},
      {"\x1b\x1b[A", {"\x1b", Extended(keys::kUp)}},
      {"\x1b[A\x1b[B", {Extended(keys::kUp), Extended(keys::kDown)}},
  };
  for (const Case& c : cases) EXPECT_EQ(DecodeAll(c.bytes), c.keys) << keys::NameOf(c.bytes);
}

TEST(KeyDecoder, DropsUnknownAndBrokenSequencesWhole) {
  struct Case {
    std::string bytes;
    std::vector<std::string> keys;
  };
  const std::vector<Case> cases = {
      {"a\x1b[99~b", {"a", "b"}},
      {"\x1b[1;5A", {}},  // a modified arrow the program has no code for
      {"\x1bxq", {"q"}},  // Alt+x
      {"\x1bOZ", {}},
      {"\x1bO\x1b[A", {Extended(keys::kUp)}},  // Alt+O, then a whole Up
      {"\x1b[M"
       "abc",
       {"a", "b", "c"}},                               // the final byte ends it
      {"\x1b[12\x01z", {"\x01", "z"}},                 // cut by a control byte
      {"\x1b[" + std::string(40, '1') + "~z", {"z"}},  // beyond any key's length
      {"\x1b[", {}},                                   // never finished
      {std::string("\0x", 2), {"x"}},                  // NUL would read as an extended key
      {"\xff\x80"
       "a",
       {"a"}},  // not UTF-8
  };
  for (const Case& c : cases) EXPECT_EQ(DecodeAll(c.bytes), c.keys) << keys::NameOf(c.bytes);
}

TEST(KeyDecoder, EndlessSequenceIsDroppedAsItComes) {
  KeyDecoder decoder = MakeDecoder();
  decoder.Feed("\x1b[", 0);
  for (int i = 0; i < 100; ++i) {
    decoder.Feed(std::string(50, '9'), i);
    EXPECT_EQ(decoder.Next(i), std::nullopt);
  }
  decoder.Feed(";9Xq", 200);
  EXPECT_EQ(Drain(decoder, 200), std::vector<std::string>{"q"});
}

TEST(KeyDecoder, LoneEscArrivesAfterTheWait) {
  KeyDecoder decoder = MakeDecoder();
  decoder.Feed("\x1b", 1000);
  EXPECT_EQ(decoder.Next(1000), std::nullopt);
  EXPECT_EQ(decoder.Deadline(), 1000 + kLater);
  EXPECT_EQ(decoder.Next(kLater), std::nullopt);
  EXPECT_EQ(decoder.Next(1000 + kLater), "\x1b");
  EXPECT_EQ(decoder.Deadline(), std::nullopt);
}

TEST(KeyDecoder, SequenceSplitAcrossReadsIsNeverAnEsc) {
  KeyDecoder decoder = MakeDecoder();
  decoder.Feed("\x1b", 0);
  EXPECT_EQ(decoder.Next(20000), std::nullopt);
  decoder.Feed("[", 30000);
  EXPECT_EQ(decoder.Next(30000), std::nullopt);
  decoder.Feed("3~\xc3", 40000);
  EXPECT_EQ(decoder.Next(40000), Extended(keys::kDel));
  EXPECT_EQ(decoder.Next(40000), std::nullopt);  // half a UTF-8 character waits
  decoder.Feed("\xbc", 45000);
  EXPECT_EQ(decoder.Next(45000), "\x81");  // ü
}

TEST(KeyDecoder, Latin1WithoutUtf8) {
  EXPECT_EQ(DecodeAll("\xe9\xfc", false), (std::vector<std::string>{"\x82", "\x81"}));
}

TEST(KeyDecoder, TerminfoSequencesComeFirst) {
  KeyDecoder decoder({{"\x1b[Z", Extended(platform::terminal::kF12)}}, true);
  decoder.Feed("\x1b[Z\x1b[A", 0);
  EXPECT_EQ(decoder.Next(0), Extended(platform::terminal::kF12));
  EXPECT_EQ(decoder.Next(0), std::nullopt);  // not in this table: dropped
}

TEST(KeyDecoder, RandomBytesGiveOnlyRealKeys) {
  std::set<std::string> known;
  for (const auto& sequence : platform::terminal::CommonKeySequences()) known.insert(sequence.key);
  std::mt19937 random(7);
  std::uniform_int_distribution<int> byte(0, 255);
  std::uniform_int_distribution<int> chunk(1, 9);
  // Mostly escape-sequence bytes, so that many near-sequences turn up.
  const std::string likely = "\x1b[O~;0123456789ABCDHFPQRS";
  KeyDecoder decoder = MakeDecoder();
  std::int64_t now = 0;
  for (int round = 0; round < 5000; ++round) {
    std::string bytes;
    for (int i = chunk(random); i > 0; --i)
      bytes += byte(random) < 200 ? likely[byte(random) % likely.size()]
                                  : static_cast<char>(byte(random));
    decoder.Feed(bytes, now);
    now += byte(random) * 400;
    while (auto key = decoder.Next(now)) {
      const bool plain = key->size() == 1 && (*key)[0] != '\0';
      ASSERT_TRUE(plain || known.count(*key)) << keys::NameOf(*key);
    }
  }
}

TEST(KeyDecoder, FloodKeepsEveryKeyInOrder) {
  std::string bytes;
  std::vector<std::string> expected;
  for (int i = 0; i < 2000; ++i) {
    bytes += static_cast<char>('a' + i % 26);
    expected.emplace_back(1, static_cast<char>('a' + i % 26));
    if (i % 7 == 0) {
      bytes += "\x1b[B";
      expected.push_back(Extended(keys::kDown));
    }
  }
  EXPECT_EQ(DecodeAll(bytes), expected);
}

}  // namespace

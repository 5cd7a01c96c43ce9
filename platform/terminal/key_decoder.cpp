// SPDX-License-Identifier: MIT
#include "platform/terminal/key_decoder.h"

#include "platform/core/cp437.h"
#include "platform/core/keys.h"

namespace platform::terminal {
namespace {

constexpr char kEsc = '\x1b';
// Longer than any key sequence; a longer run without its final byte is garbage.
constexpr std::size_t kLongestSequence = 32;

bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

// Bytes in a UTF-8 sequence with this lead byte, 0 when it cannot lead one.
std::size_t Utf8Length(unsigned char lead) {
  if (lead < 0x80) return 1;
  if ((lead >> 5) == 6) return 2;
  if ((lead >> 4) == 14) return 3;
  if ((lead >> 3) == 30) return 4;
  return 0;
}

char32_t Utf8Value(std::string_view bytes) {
  const unsigned char lead = static_cast<unsigned char>(bytes[0]);
  char32_t value = lead & (0x7F >> bytes.size());
  for (std::size_t i = 1; i < bytes.size(); ++i)
    value = (value << 6) | (static_cast<unsigned char>(bytes[i]) & 0x3F);
  return value;
}

std::string ControlKey(unsigned char byte) {
  switch (byte) {
    case '\n':
      return keys::kEnter;
    case 0x7f:
      return keys::kBackspace;
    default:
      return std::string(1, static_cast<char>(byte));
  }
}

}  // namespace

KeyDecoder::KeyDecoder(std::vector<KeySequence> sequences, bool utf8)
    : sequences_(std::move(sequences)), utf8_(utf8) {}

void KeyDecoder::Feed(std::string_view bytes, std::int64_t now) {
  if (bytes.empty()) return;
  if (pending_.empty()) pending_since_ = now;
  pending_ += bytes;
}

std::optional<int64_t> KeyDecoder::Deadline() const {
  if (pending_.empty()) return std::nullopt;
  return pending_since_ + kEscapeWaitMicros;
}

std::optional<std::string> KeyDecoder::Next(std::int64_t now) {
  while (!pending_.empty()) {
    if (skipping_) {
      SkipOverlongRest();
      continue;
    }
    const Step step = Decode(now >= pending_since_ + kEscapeWaitMicros);
    if (step.outcome == Outcome::kIncomplete) return std::nullopt;
    pending_.erase(0, step.length);
    skipping_ = step.overlong;
    // What is left arrived no earlier than now as far as waiting for its end goes.
    pending_since_ = now;
    if (step.outcome == Outcome::kKey) return step.key;
  }
  return std::nullopt;
}

KeyDecoder::Step KeyDecoder::Decode(bool waited_enough) const {
  Step step = pending_[0] == kEsc ? DecodeEscape() : DecodeCharacter();
  if (step.outcome != Outcome::kIncomplete || !waited_enough) return step;
  // Nothing more came: a lone Esc is the Esc key, anything else unfinished is dropped.
  if (pending_ == std::string(1, kEsc)) return {Outcome::kKey, 1, keys::kEsc};
  return {Outcome::kDropped, pending_.size(), {}};
}

KeyDecoder::Step KeyDecoder::DecodeEscape() const {
  const KeySequence* match = nullptr;
  bool longer_possible = false;
  for (const KeySequence& sequence : sequences_) {
    if (StartsWith(pending_, sequence.bytes)) {
      if (!match || sequence.bytes.size() > match->bytes.size()) match = &sequence;
    } else if (StartsWith(sequence.bytes, pending_)) {
      longer_possible = true;
    }
  }
  if (match) return {Outcome::kKey, match->bytes.size(), match->key};
  if (longer_possible) return {Outcome::kIncomplete, 0, {}};
  if (pending_.size() >= 2 && pending_[1] == kEsc) return {Outcome::kKey, 1, keys::kEsc};
  std::size_t malformed_at = 0;
  const std::size_t length = SequenceLength(&malformed_at);
  if (malformed_at) return {Outcome::kDropped, malformed_at, {}};
  // Drop an endless sequence now and the rest of it as it comes.
  if (length == 0 && pending_.size() >= kLongestSequence)
    return {Outcome::kDropped, pending_.size(), {}, true};
  if (length == 0) return {Outcome::kIncomplete, 0, {}};
  return {Outcome::kDropped, length, {}};
}

std::size_t KeyDecoder::SequenceLength(std::size_t* malformed_at) const {
  if (pending_.size() < 2) return 0;
  const char kind = pending_[1];
  if (kind == 'O') {
    if (pending_.size() < 3) return 0;
    const unsigned char last = static_cast<unsigned char>(pending_[2]);
    if (last > ' ' && last < 0x7f) return 3;
    *malformed_at = 2;
    return 0;
  }
  if (kind != '[') return 2;  // Esc and one character: an Alt key
  std::size_t i = 2;
  if (pending_.size() > 2 && pending_[2] == '[') return pending_.size() >= 4 ? 4 : 0;
  for (; i < pending_.size(); ++i) {
    const unsigned char byte = static_cast<unsigned char>(pending_[i]);
    if (byte >= 0x40 && byte <= 0x7e) return i + 1;
    if (byte < 0x20 || byte > 0x3f) {
      *malformed_at = i;
      return 0;
    }
  }
  return 0;
}

void KeyDecoder::SkipOverlongRest() {
  const unsigned char byte = static_cast<unsigned char>(pending_[0]);
  if (byte < 0x20 || byte > 0x7e) {
    skipping_ = false;  // not part of the sequence: decoded as itself
    return;
  }
  pending_.erase(0, 1);
  if (byte >= 0x40) skipping_ = false;  // its final byte
}

KeyDecoder::Step KeyDecoder::DecodeCharacter() const {
  const unsigned char lead = static_cast<unsigned char>(pending_[0]);
  if (lead == 0) return {Outcome::kDropped, 1, {}};  // would read as an extended key
  if (lead < 0x80) return {Outcome::kKey, 1, ControlKey(lead)};
  if (!utf8_) {
    const auto code = cp437::FromUnicode(lead);
    if (!code) return {Outcome::kDropped, 1, {}};
    return {Outcome::kKey, 1, std::string(1, static_cast<char>(*code))};
  }
  const std::size_t length = Utf8Length(lead);
  if (length == 0) return {Outcome::kDropped, 1, {}};
  if (pending_.size() < length) return {Outcome::kIncomplete, 0, {}};
  for (std::size_t i = 1; i < length; ++i)
    if ((static_cast<unsigned char>(pending_[i]) & 0xC0) != 0x80) return {Outcome::kDropped, i, {}};
  const auto code = cp437::FromUnicode(Utf8Value(std::string_view(pending_).substr(0, length)));
  if (!code) return {Outcome::kDropped, length, {}};
  return {Outcome::kKey, length, std::string(1, static_cast<char>(*code))};
}

}  // namespace platform::terminal

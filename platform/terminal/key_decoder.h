// SPDX-License-Identifier: MIT
// Turns the bytes a terminal sends into keys as ReadKey hands them out. A lone Esc is known
// by the silence after it; an Esc that starts a sequence never comes out as Esc, and a
// sequence that names no key is dropped whole.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/terminal/terminal_caps.h"

namespace platform::terminal {

class KeyDecoder {
 public:
  static constexpr std::int64_t kEscapeWaitMicros = 50000;

  // `utf8`: characters beyond ASCII arrive in UTF-8; otherwise in Latin-1.
  KeyDecoder(std::vector<KeySequence> sequences, bool utf8);

  void Feed(std::string_view bytes, std::int64_t now);
  // The next key, if one is complete; bytes that have waited long enough are settled.
  std::optional<std::string> Next(std::int64_t now);
  // When to ask Next again although no byte came (the wait for a lone Esc), if ever.
  std::optional<std::int64_t> Deadline() const;

 private:
  enum class Outcome { kKey, kDropped, kIncomplete };
  struct Step {
    Outcome outcome;
    std::size_t length = 0;
    std::string key;
    bool overlong = false;  // the sequence goes on beyond what was dropped
  };

  Step Decode(bool waited_enough) const;
  Step DecodeEscape() const;
  Step DecodeCharacter() const;
  // Length of an escape sequence by its form alone; 0 when it is not complete yet.
  std::size_t SequenceLength(std::size_t* malformed_at) const;
  void SkipOverlongRest();

  std::vector<KeySequence> sequences_;
  bool utf8_;
  std::string pending_;
  std::int64_t pending_since_ = 0;
  bool skipping_ = false;
};

}  // namespace platform::terminal

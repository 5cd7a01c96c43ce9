// SPDX-License-Identifier: MIT
// The ordered stream of work between lha a's reader and its writer.
#pragma once

#include <cstdint>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/outcome.h"
#include "platform/programs/archiver/add_sources.h"
#include "platform/programs/archiver/bit_stream.h"
#include "platform/programs/archiver/lh5_encoder.h"

namespace platform::programs::add {

// Large files are compressed in pieces of this size, in parallel: small, as each piece waiting
// for the writer holds its bytes and its stream, and a whole number of the encoder's
// stretches, so that the stream is the same as the file's compressed whole.
constexpr std::size_t kPieceBytes = 256 << 10;
static_assert(kPieceBytes % kLh5StretchBytes == 0);
constexpr std::size_t kCopyBytes = 1 << 16;
constexpr std::size_t kFlushBytes = 1 << 20;
// Members or pieces read ahead of the writer: enough that a slow one at the head does not
// leave the threads idle, few enough that memory stays bounded (see Pipeline's budget).
constexpr std::size_t kMaxInFlight = 64;
constexpr std::uint64_t kLargestMember = 0xFFFFFFFFu;

// A small file read and compressed in one job.
struct WholeFile {
  BitStream bits;
  bool stored = false;  // compressing did not make it smaller: `raw` is kept
  std::vector<std::uint8_t> raw;
  std::uint64_t size = 0;
  std::uint16_t crc = 0;
};

// One unit of the ordered stream: a piece of a large member's compressed data, its end, a
// small member whole, a member given up, a member without data (a folder or a link), or a
// message for the console.
struct Item {
  enum class Kind { kPiece, kEnd, kWhole, kFailed, kNoData, kMessage } kind = Kind::kPiece;
  std::size_t member = 0;  // members are numbered in order
  std::shared_ptr<const Source> source;
  std::future<BitStream> bits;
  std::future<Outcome<WholeFile>> whole;  // or why it was not archived
  std::uint64_t size = 0;  // of the member at its end; of the file's bytes in a piece
  std::uint16_t crc = 0;
  std::size_t held = 0;  // bytes of memory the item may hold until the writer takes it
  std::string message;

  static Item Of(Kind kind, std::size_t member, std::shared_ptr<const Source> source = nullptr) {
    Item item;
    item.kind = kind;
    item.member = member;
    item.source = std::move(source);
    return item;
  }
  static Item End(std::size_t member, std::shared_ptr<const Source> source, std::uint64_t size,
                  std::uint16_t crc) {
    Item item = Of(Kind::kEnd, member, std::move(source));
    item.size = size;
    item.crc = crc;
    return item;
  }
  static Item Message(std::size_t member, std::string text) {
    Item item = Of(Kind::kMessage, member);
    item.message = std::move(text);
    return item;
  }
};

}  // namespace platform::programs::add

// SPDX-License-Identifier: MIT
// The -lh5- compressor: LZSS over an 8 KiB window with matches of 3 to 256 bytes, and blocks
// of canonical Huffman codes (the code-length table, the literal/length table and the
// position table). Blocks end where a new set of tables pays for itself, as a lazy parse
// shows, and each block's parse is then the cheapest under the code lengths of its tables.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/programs/archiver/bit_stream.h"

namespace platform::programs {

// The bytes before a piece that its matches may reach.
constexpr std::size_t kLh5History = 8191;
// The data is parsed a stretch of this many bytes at a time, blocks ending where stretches do.
constexpr std::size_t kLh5StretchBytes = 64 << 10;

// Compresses data[history..], one piece of a member, on its own: its matches may reach back
// into data[..history] (the member's bytes just before the piece, of which the last
// kLh5History count), so the pieces of a member compress in parallel and their streams are joined
// in order with BitStream::Append. The result depends on nothing but the bytes given.
BitStream CompressLh5(std::span<const std::uint8_t> data, std::size_t history = 0);

}  // namespace platform::programs

// The -lh5- compressor: LZSS over an 8 KiB window with matches of 3 to 256 bytes, lazy
// matching on hash chains, and blocks of canonical Huffman codes (the code-length table, the
// literal/length table and the position table).
#pragma once

#include <cstdint>
#include <span>

#include "platform/programs/archiver/bit_stream.h"

namespace platform::programs {

// Compresses one piece of a member on its own: its matches never reach before the piece, so
// pieces compress in parallel and their streams are joined in order with BitStream::Append.
BitStream CompressLh5(std::span<const std::uint8_t> data);

}  // namespace platform::programs

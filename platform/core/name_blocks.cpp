// SPDX-License-Identifier: MIT
#include "platform/core/name_blocks.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace platform {

std::uint32_t NameBlocks::Add(std::string_view bytes) {
  if (bytes.size() > kBlock) throw std::length_error("name too long");
  if (blocks_.empty() || used_.back() + bytes.size() > room_) {
    if (blocks_.size() >= (std::size_t{1} << 32) / kBlock) throw std::length_error("names full");
    // Each block has kBlock bytes of places, however few it holds: a run's place says its
    // block. Left unfilled: a block's pages are taken only as runs are written into them.
    const std::size_t grown =
        std::min(kBlock, kFirstBlock << (2 * std::min<std::size_t>(blocks_.size(), 3)));
    room_ = static_cast<std::uint32_t>(std::max(grown, bytes.size()));
    blocks_.push_back(std::unique_ptr<char[]>(new char[room_]));
    used_.push_back(0);
  }
  const auto at = static_cast<std::uint32_t>((blocks_.size() - 1) * kBlock + used_.back());
  std::memcpy(blocks_.back().get() + used_.back(), bytes.data(), bytes.size());
  used_.back() += static_cast<std::uint32_t>(bytes.size());
  held_ += bytes.size();
  return at;
}

}  // namespace platform

// SPDX-License-Identifier: MIT
// Bytes kept one run after another in blocks of up to 64 KiB that never move: a run is read in
// place, and the store grows without copying what it holds (a growing string would hold its old
// copy and the new one at once). The first blocks are small, so that a store of a few names
// (a small folder's, of which hundreds may be kept) takes little more than they do.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace platform {

class NameBlocks {
 public:
  static constexpr std::size_t kBlock = std::size_t{1} << 16;
  static constexpr std::size_t kFirstBlock = std::size_t{1} << 10;  // then 4, 16, 64 KiB

  // Where `bytes` (at most kBlock) now start: a run is never split between blocks.
  std::uint32_t Add(std::string_view bytes);
  const char* At(std::uint32_t at) const { return blocks_[at / kBlock].get() + at % kBlock; }
  std::size_t size() const { return held_; }  // bytes held

  // Runs every run's start to `visit`, in the order they came; `size_at(at)` gives the size of
  // the run at `at`, which only its owner knows.
  template <typename SizeAt, typename Visit>
  void ForEach(SizeAt&& size_at, Visit&& visit) const {
    for (std::size_t block = 0; block < blocks_.size(); ++block) {
      for (std::size_t in = 0; in < used_[block];) {
        const auto at = static_cast<std::uint32_t>(block * kBlock + in);
        visit(at);
        in += size_at(at);
      }
    }
  }

 private:
  std::vector<std::unique_ptr<char[]>> blocks_;
  std::vector<std::uint32_t> used_;  // of each block
  std::uint32_t room_ = 0;           // the last block's size
  std::size_t held_ = 0;
};

}  // namespace platform

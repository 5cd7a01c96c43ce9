// SPDX-License-Identifier: MIT
#include "platform/core/name_blocks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace platform {
namespace {

// Runs of every size up to the largest block, through the small first blocks and the full
// ones: each is read back where it was put, none split, and visited in the order it came.
TEST(NameBlocksTest, EveryRunIsReadBackWholeWhereverItsBlockBegins) {
  NameBlocks blocks;
  std::vector<std::string> runs;
  for (std::size_t size :
       {std::size_t{1}, std::size_t{900}, std::size_t{200}, NameBlocks::kFirstBlock + 1,
        std::size_t{3}, std::size_t{5000}, std::size_t{12000}, std::size_t{20000},
        NameBlocks::kBlock, std::size_t{7}}) {
    runs.push_back(std::string(size, static_cast<char>('a' + runs.size())));
  }
  for (int i = 0; i < 300; ++i) runs.push_back("name" + std::to_string(i));
  std::vector<std::uint32_t> places;
  for (const std::string& run : runs) places.push_back(blocks.Add(run));
  for (std::size_t i = 0; i < runs.size(); ++i) {
    EXPECT_EQ(std::string(blocks.At(places[i]), runs[i].size()), runs[i]) << i;
    EXPECT_LE(places[i] % NameBlocks::kBlock + runs[i].size(), NameBlocks::kBlock) << i;
  }
  std::vector<std::uint32_t> visited;
  std::size_t next = 0;
  blocks.ForEach([&](std::uint32_t) { return runs[next++].size(); },
                 [&](std::uint32_t at) { visited.push_back(at); });
  EXPECT_EQ(visited, places);
}

}  // namespace
}  // namespace platform

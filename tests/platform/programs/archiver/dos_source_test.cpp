// SPDX-License-Identifier: MIT
// An archive read through a DOS handle at any offset, in any order: the bytes asked for.
#include "platform/programs/archiver/dos_source.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/platform/programs/archiver/machine_fixture.h"

namespace platform::programs {
namespace {

using DosSourceTest = ArchiverMachine;

TEST_F(DosSourceTest, ReadsOnSoughtOrReadThroughGiveTheBytesAtTheirOffsets) {
  const std::string bytes = samples::Random(100000, 7);
  Write(C("ARC.BIN"), bytes);
  DosFile file = DosFile::Open(machine_->dos(), "C:\\ARC.BIN");
  DosSource source(file);
  constexpr std::uint64_t kNear = DosSource::kReadThrough;
  // (offset, length): in turn, next to the last read, a little and a lot further on, back.
  const std::vector<std::pair<std::uint64_t, std::size_t>> reads = {
      {0, 100},
      {100, 50},
      {151, 10},
      {161 + kNear, 700},
      {861 + kNear, 30},
      {50000, 4096},
      {100, 20},
      {30, 1},
      {31 + kNear, 5},
      {99990, 100},
      {100000, 10},
      {5000, 1},
      {5001 + kNear + 1, 3},
  };
  for (const auto& [offset, length] : reads) {
    std::string got(length, '\0');
    got.resize(source.ReadAt(offset, got));
    EXPECT_EQ(got, bytes.substr(std::min<std::size_t>(offset, bytes.size()), length))
        << "at " << offset;
  }
}

}  // namespace
}  // namespace platform::programs

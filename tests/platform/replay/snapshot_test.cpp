// SPDX-License-Identifier: MIT
#include "platform/replay/snapshot.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <vector>

#include "tests/support/host_files.h"

namespace {

namespace fs = std::filesystem;
using platform::Cell;
using platform::CellIndex;
using platform::testing::ReadHostFile;

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::stringstream stream(text);
  for (std::string line; std::getline(stream, line);) lines.push_back(line);
  return lines;
}

// Each test writes into a folder made for it alone: suites run at once never share one.
class SnapshotTest : public ::testing::Test {
 protected:
  platform::testing::TempFolder folder;
  const fs::path& dir = folder.path();
  platform::Screen screen;
};

TEST_F(SnapshotTest, WritesVisiblePageAllPagesAndState) {
  screen.page(1)[CellIndex(1, 1)] = Cell{0xDA, 0x1f};
  screen.page(1)[CellIndex(25, 80)] = Cell{0xFA, 0x9e};
  screen.page(2)[CellIndex(3, 4)] = Cell{'h', 0x70};
  screen.SetPages(2, 1);
  screen.MoveCursor(12, 34);
  screen.SetCursorVisible(true);
  screen.SetColors(16, 3);
  platform::WriteSnapshot(screen, dir, "menu");

  const auto text = Lines(ReadHostFile(dir / "menu.txt"));
  ASSERT_EQ(text.size(), 25u);
  EXPECT_EQ(text[0], "┌" + std::string(79, ' '));
  EXPECT_EQ(text[24], std::string(79, ' ') + "·");
  const auto attr = Lines(ReadHostFile(dir / "menu.attr"));
  ASSERT_EQ(attr.size(), 25u);
  EXPECT_EQ(attr[0].size(), 160u);
  EXPECT_EQ(attr[0].substr(0, 4), "1f07");
  EXPECT_EQ(attr[24].substr(156), "079e");

  EXPECT_EQ(ReadHostFile(dir / "menu.p1.txt"), ReadHostFile(dir / "menu.txt"));
  EXPECT_EQ(ReadHostFile(dir / "menu.p1.attr"), ReadHostFile(dir / "menu.attr"));
  EXPECT_EQ(Lines(ReadHostFile(dir / "menu.p2.txt"))[2].substr(0, 4), "   h");
  EXPECT_EQ(Lines(ReadHostFile(dir / "menu.p2.attr"))[2].substr(6, 2), "70");
  std::string blank_attributes;
  for (int column = 1; column <= platform::kColumns; ++column) blank_attributes += "07";
  EXPECT_EQ(Lines(ReadHostFile(dir / "menu.p0.attr"))[0], blank_attributes);
  EXPECT_EQ(ReadHostFile(dir / "menu.json"),
            "{\"active\":2,\"visible\":1,\"row\":12,\"col\":34,\"cursor_visible\":true,\"fg\":16,"
            "\"bg\":3}\n");
}

TEST_F(SnapshotTest, UnwritableFolderIsAnError) {
  EXPECT_THROW(platform::WriteSnapshot(screen, dir / "missing", "x"), std::runtime_error);
}

}  // namespace

// SPDX-License-Identifier: MIT
#include "platform/machine/diskette_panel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>

#include "platform/core/keys.h"
#include "platform/core/tty.h"
#include "tests/platform/diskette/diskette_files.h"
#include "tests/support/host_files.h"

namespace platform {
namespace {

class FakeSurface final : public PanelSurface {
 public:
  explicit FakeSurface(std::deque<std::string> keys) : keys_(std::move(keys)) {
    for (int i = 0; i < kRows * kColumns; ++i)
      canvas_[i] = Cell{static_cast<std::uint8_t>('a' + i % 26), 0x1E};
    backdrop_ = canvas_;
  }
  Page& Canvas() override { return canvas_; }
  void Present() override { shown_.push_back(Text(canvas_)); }
  std::string ReadKey() override {
    if (keys_.empty()) throw EndOfInput();
    std::string key = keys_.front();
    keys_.pop_front();
    return key;
  }
  static std::string Text(const Page& page) {
    std::string text;
    for (const Cell& cell : page) text += static_cast<char>(cell.ch);
    return text;
  }

  Page canvas_;
  Page backdrop_;
  std::vector<std::string> shown_;
  std::deque<std::string> keys_;
};

TEST(DiskettePanel, SwapsDiskettesAndLeavesNoTrace) {
  testing::TempFolder temp;
  diskette::DisketteBox a(temp.path() / "A", testing::TestStore());
  diskette::DisketteBox b(temp.path() / "B", testing::TestStore());
  a.CreateDefaults();
  b.CreateDefaults();
  b.Create("SPARE", diskette::DisketteType::k360K);
  const std::string down = keys::Extended(keys::kDown);
  // MONDAY, TUESDAY: Down once and Enter puts TUESDAY into A:; Tab to B:, then eject there.
  FakeSurface surface({down, keys::kEnter, keys::kTab, down, keys::kEnter, "e", keys::kEsc});
  RunDiskettePanel(surface, {{'A', &a}, {'B', &b}});
  EXPECT_EQ(a.Inserted(), "TUESDAY");
  EXPECT_FALSE(b.Inserted());
  ASSERT_GE(surface.shown_.size(), 3u);
  EXPECT_NE(surface.shown_[2].find("in the drive: TUESDAY"), std::string::npos);
  EXPECT_NE(surface.shown_[3].find("Drive B:"), std::string::npos);
  EXPECT_NE(surface.shown_[3].find("SPARE"), std::string::npos);
  EXPECT_TRUE(surface.canvas_ == surface.backdrop_);
  EXPECT_EQ(surface.shown_.back(), FakeSurface::Text(surface.backdrop_));
}

// Two images of one label show as their files, and Enter takes the one chosen.
TEST(DiskettePanel, TellsImagesOfOneLabelByTheirFiles) {
  if (testing::TestStore() != diskette::BoxStore::kImages)
    GTEST_SKIP() << "a box of folders keeps no images to copy";
  testing::TempFolder temp;
  diskette::DisketteBox a(temp.path() / "A");
  a.CreateDefaults();
  std::filesystem::copy_file(temp.path() / "A" / "MONDAY.img", temp.path() / "A" / "AMONDAY.img");
  FakeSurface surface({keys::Extended(keys::kDown), keys::kEnter, keys::kEsc});
  RunDiskettePanel(surface, {{'A', &a}});
  ASSERT_FALSE(surface.shown_.empty());
  for (const char* file : {"AMONDAY.img", "MONDAY.img "})
    EXPECT_NE(surface.shown_[0].find(std::string("  ") + file), std::string::npos) << file;
  EXPECT_EQ(testing::ReadHostFile(temp.path() / "A" / "inserted"), "MONDAY.img\n");
}

TEST(DiskettePanel, OpensWithTheBarOnTheDisketteInTheDrive) {
  testing::TempFolder temp;
  diskette::DisketteBox a(temp.path() / "A", testing::TestStore());
  diskette::DisketteBox b(temp.path() / "B", testing::TestStore());
  a.CreateDefaults();
  b.CreateDefaults();
  a.Insert("THURSDAY");
  b.Insert("SATURDAY");
  // Enter at once keeps THURSDAY in A:; Tab to B:, Up once and Enter gives FRIDAY there.
  FakeSurface surface(
      {keys::kEnter, keys::kTab, keys::Extended(keys::kUp), keys::kEnter, keys::kEsc});
  RunDiskettePanel(surface, {{'A', &a}, {'B', &b}});
  EXPECT_EQ(a.Inserted(), "THURSDAY");
  EXPECT_EQ(b.Inserted(), "FRIDAY");
}

TEST(DiskettePanel, ShowsWhatTheChosenDisketteHoldsAndMakesANewOne) {
  testing::TempFolder temp;
  diskette::DisketteBox a(temp.path() / "A", testing::TestStore());
  a.CreateDefaults();
  testing::DisketteFiles(a, "MONDAY").Write("DATA1222.LZH", "not much");
  const std::string down = keys::Extended(keys::kDown);
  // Down to TUESDAY; N, "XTRB", Backspace, "A", Enter, 5 (720K); then N and Esc makes none.
  FakeSurface surface({down, "n", "X", "T", "R", "B", keys::kBackspace, "A", keys::kEnter, "5", "n",
                       "Q", keys::kEsc, keys::kEsc});
  RunDiskettePanel(surface, {{'A', &a}});
  ASSERT_GE(surface.shown_.size(), 10u);
  EXPECT_NE(surface.shown_[0].find("DATA1222.LZH backup DATA1222, whole"), std::string::npos);
  EXPECT_NE(surface.shown_[0].find("1.44M, 1457152 bytes free"), std::string::npos);
  EXPECT_EQ(surface.shown_[1].find("DATA1222"), std::string::npos);
  EXPECT_NE(surface.shown_[1].find("(no files)"), std::string::npos);
  const auto list = a.List();
  ASSERT_EQ(list.size(), 8u);
  EXPECT_EQ(list.back().label, "XTRA");
  EXPECT_EQ(list.back().type, diskette::DisketteType::k720K);
  const auto made = std::find_if(surface.shown_.begin(), surface.shown_.end(), [](const auto& s) {
    return s.find("New diskette XTRA (720K) in the box") != std::string::npos;
  });
  EXPECT_NE(made, surface.shown_.end());
}

}  // namespace
}  // namespace platform

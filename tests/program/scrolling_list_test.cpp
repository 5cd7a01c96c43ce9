// SPDX-License-Identifier: MIT
#include "program/scrolling_list.h"

#include <string>
#include <vector>

#include "platform/core/keys.h"
#include "tests/program/program_fixture.h"

namespace {

namespace keys = platform::keys;

const std::string kUp = keys::Extended(keys::kUp);
const std::string kDown = keys::Extended(keys::kDown);

class ScrollingListTest : public programtest::ProgramFixture {
 protected:
  ScrollingListTest() : p(program()) {
    p.trap.Install(p);
    console.SetPages(1, 1);
  }

  // A Marked list of `count` names "FILEnnn.TXT " in the 13-column window of
  // the file list.
  void FillMarked(int count) {
    p.state.MarkedList.clear();
    for (int k = 1; k <= count; ++k) p.state.MarkedList.push_back({Name(k), " "});
    p.state.ListCount = count;
    program::DrawListWindow(p, 73, "File list");
  }
  static std::string Name(int k) {
    std::string digits = std::to_string(k);
    return "FILE" + std::string(3 - digits.size(), '0') + digits + ".TXT ";
  }
  void Run(std::vector<std::string> script) {
    keys.assign(script.begin(), script.end());
    keys.push_back(keys::kEsc);
    program::RunMarkedList(p);
  }
  // The window's row `row` (1 to 15): mark and name, columns 61 to 73.
  std::string Row(int row) { return Text(1, row + 7, 61, 13); }
  std::string Notice() { return Text(1, 22, 50, 9); }
  bool BarOn(int row) { return At(1, row + 7, 62).attr == platform::Attribute(0, 15); }
  int BarRows() {
    int n = 0;
    for (int row = 1; row <= 15; ++row) n += BarOn(row);
    return n;
  }

  program::Program& p;
};

std::vector<std::string> Repeat(const std::string& key, int times) {
  return std::vector<std::string>(times, key);
}

TEST_F(ScrollingListTest, FirstPageShowsFifteenEntriesWithTheBarOnTheFirst) {
  FillMarked(20);
  Run({});
  EXPECT_EQ(Row(1), " " + Name(1));
  EXPECT_EQ(Row(15), " " + Name(15));
  EXPECT_TRUE(BarOn(1));
  EXPECT_EQ(BarRows(), 1);
  EXPECT_EQ(At(1, 9, 62).attr, platform::Attribute(15, 0));
  EXPECT_EQ(p.state.ListPosition, 1);
  EXPECT_EQ(p.state.SelectionCount, 0);
}

// Where the bar ends after a run of keys, for lists that fit the window and
// lists that do not.
TEST_F(ScrollingListTest, BarMovesWrapsAndScrolls) {
  struct Case {
    const char* what;
    int count;
    std::vector<std::string> keys;
    int position, bar_row, top_entry;
  };
  const std::vector<Case> cases{
      {"short list, Up on entry 1 wraps to the last", 3, {kUp}, 3, 3, 1},
      {"short list, Down on the last wraps to entry 1", 3, {kDown, kDown, kDown}, 1, 1, 1},
      {"exactly 15, Down on 15 wraps to 1", 15, Repeat(kDown, 15), 1, 1, 1},
      {"long list, Up on entry 1 goes to the bottom row, entry 15", 20, {kUp}, 15, 15, 1},
      {"long list scrolls up one line per Down", 20, Repeat(kDown, 16), 17, 15, 3},
      {"Up on the top row with entries above scrolls down", 20,
       [] {
         auto k = Repeat(kDown, 19);
         auto up = Repeat(kUp, 15);
         k.insert(k.end(), up.begin(), up.end());
         return k;
       }(),
       5, 1, 5},
      {"one entry: Up and Down stay on it", 1, {kUp, kDown, kDown}, 1, 1, 1},
  };
  for (const Case& c : cases) {
    FillMarked(c.count);
    Run(c.keys);
    EXPECT_EQ(p.state.ListPosition, c.position) << c.what;
    EXPECT_EQ(p.state.BarRow, c.bar_row) << c.what;
    EXPECT_EQ(Row(1), " " + Name(c.top_entry)) << c.what;
    EXPECT_TRUE(BarOn(c.bar_row)) << c.what;
    EXPECT_EQ(BarRows(), 1) << c.what;
    EXPECT_EQ(Row(c.bar_row).substr(1), Name(c.position)) << c.what;
    EXPECT_NE(Notice(), "Last File") << c.what;
  }
}

TEST_F(ScrollingListTest, LastFileAtTheEndOfALongListUntilTheNextUp) {
  FillMarked(20);
  auto script = std::vector<std::string>{kUp};
  auto down = Repeat(kDown, 5);
  script.insert(script.end(), down.begin(), down.end());
  script.insert(script.end(), {keys::Extended(keys::kF1), kDown, "x", kDown});
  Run(script);
  EXPECT_EQ(p.state.ListPosition, 20);
  EXPECT_EQ(p.state.BarRow, 15);
  EXPECT_EQ(Row(15).substr(1), Name(20));
  EXPECT_EQ(Row(1).substr(1), Name(6));
  EXPECT_EQ(Notice(), "Last File");
  EXPECT_EQ(At(1, 22, 50).attr, platform::Attribute(15, 1));
  EXPECT_EQ(Count("tone 137 2"), 2) << "each Down on the last entry sounds";

  events.clear();
  program::MoveBarUp(p);
  EXPECT_EQ(Notice(), std::string(9, ' '));
  EXPECT_EQ(At(1, 22, 50).attr, platform::Attribute(15, 1));
  EXPECT_EQ(p.state.ListPosition, 19);
  EXPECT_EQ(Count("tone 137 2"), 0);
}

TEST_F(ScrollingListTest, SpaceTogglesMarksThatStayWhenScrolledOutOfView) {
  FillMarked(20);
  Run({keys::kSpace, keys::kSpace, kUp, keys::kSpace});
  EXPECT_EQ(p.state.MarkedList[0].mark, ">");
  EXPECT_EQ(p.state.MarkedList[1].mark, " ") << "marked, then unmarked";
  EXPECT_EQ(p.state.SelectionCount, 1);
  EXPECT_EQ(Row(1), ">" + Name(1));
  EXPECT_EQ(Row(2), " " + Name(2));
  EXPECT_EQ(Count("tone 0 2"), 3);

  // Entry 1 scrolls out and back in with its mark.
  FillMarked(20);
  auto script = std::vector<std::string>{keys::kSpace};
  auto down = Repeat(kDown, 18);
  auto up = Repeat(kUp, 19);
  script.insert(script.end(), down.begin(), down.end());
  script.insert(script.end(), up.begin(), up.end());
  Run(script);
  EXPECT_EQ(p.state.ListPosition, 1);
  EXPECT_EQ(Row(1), ">" + Name(1));
  EXPECT_EQ(p.state.SelectionCount, 1);
}

TEST_F(ScrollingListTest, SpaceOnTheLastEntryOfALongListMarksItAndShowsLastFile) {
  FillMarked(16);
  auto script = Repeat(kDown, 15);
  script.push_back(keys::kSpace);
  Run(script);
  EXPECT_EQ(p.state.MarkedList[15].mark, ">");
  EXPECT_EQ(Row(15), ">" + Name(16));
  EXPECT_EQ(Notice(), "Last File");
  EXPECT_EQ(p.state.ListPosition, 16);
}

TEST_F(ScrollingListTest, EnterAndEscEndTheListAndOtherKeysDoNothing) {
  for (const std::string& end : {keys::kEnter, keys::kEsc}) {
    FillMarked(5);
    keys.assign({keys::kSpace, keys::Extended(keys::kF1), "a", keys::kTab,
                 keys::Extended(keys::kPgDn), end, keys::kSpace});
    program::RunMarkedList(p);
    EXPECT_EQ(p.state.LastKey, end);
    EXPECT_EQ(keys.size(), 1u) << "the key after the end is not read";
    EXPECT_EQ(p.state.ListPosition, 2);
    EXPECT_EQ(p.state.SelectionCount, 1);
    EXPECT_EQ(p.state.MarkedList[0].mark, ">");
  }
}

TEST_F(ScrollingListTest, ListsGrowWithTheirEntries) {
  FillMarked(150);
  Run(Repeat(kDown, 149));
  EXPECT_EQ(p.state.ListPosition, 150);
  EXPECT_EQ(Row(15).substr(1), Name(150));
  Run({});
  FillMarked(150);
  auto script = Repeat(kDown, 149);
  script.push_back(keys::kSpace);
  Run(script);
  EXPECT_EQ(p.state.MarkedList[149].mark, ">");
  EXPECT_EQ(Notice(), "Last File");
}

TEST_F(ScrollingListTest, AnEmptyListDrawsNothingAndEndsWithEscOrEnter) {
  FillMarked(0);
  keys.assign({kDown, kUp, keys::kSpace, keys::kEnter});
  program::RunMarkedList(p);
  EXPECT_TRUE(keys.empty());
  EXPECT_EQ(Row(1), std::string(13, ' '));
  EXPECT_EQ(p.state.SelectionCount, 0);
  EXPECT_EQ(Count("tone 137 2"), 0);
}

TEST_F(ScrollingListTest, PlainListShowsEightCharactersAndMovesLikeTheMarkedOne) {
  std::vector<std::string> catalogue;
  for (int k = 1; k <= 17; ++k) catalogue.push_back("DAT" + std::to_string(10 + k) + "221 LZH");
  program::DrawListWindow(p, 68, "");
  program::OpenPlainList(p, catalogue);
  EXPECT_EQ(p.state.ListCount, 17);
  EXPECT_EQ(Text(1, 8, 61, 8), "DAT11221");
  EXPECT_EQ(Text(1, 8, 69, 1), "\xB3") << "the frame is not written over";
  EXPECT_EQ(At(1, 8, 61).attr, platform::Attribute(0, 15));
  EXPECT_EQ(Text(1, 22, 61, 8), "DAT25221");
  for (int k = 0; k < 16; ++k) program::MoveBarDown(p);
  EXPECT_EQ(p.state.ListPosition, 17);
  EXPECT_EQ(Text(1, 22, 61, 8), "DAT27221");
  EXPECT_EQ(Text(1, 8, 61, 8), "DAT13221");
  EXPECT_EQ(At(1, 22, 61).attr, platform::Attribute(0, 15));
  program::MoveBarDown(p);
  EXPECT_EQ(Notice(), "Last File");
}

}  // namespace

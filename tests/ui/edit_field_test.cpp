// SPDX-License-Identifier: MIT
#include "ui/edit_field.h"

#include "platform/core/keys.h"
#include "tests/ui/headless_fixture.h"

namespace {

namespace keys = platform::keys;

class EditFieldTest : public uitest::HeadlessTest {
 protected:
  // Runs the field at (row, column) with these keys; returns the text afterwards.
  std::string Edit(std::string text, int width, std::vector<std::string> typed, int row = 5,
                   int column = 10) {
    keys.assign(typed.begin(), typed.end());
    console.Locate(row, column);
    this->width = width;
    ui::EditField(console, text, this->width, key);
    return text;
  }
  int Tones() const {
    int n = 0;
    for (const auto& e : events) n += e == "tone 1000 2";
    return n;
  }

  int width = 0;
  std::string key;
};

const std::string kHome = keys::Extended(keys::kHome), kEnd = keys::Extended(keys::kEnd),
                  kLeft = keys::Extended(keys::kLeft), kRight = keys::Extended(keys::kRight),
                  kDel = keys::Extended(keys::kDel), kIns = keys::Extended(keys::kIns),
                  kUp = keys::Extended(keys::kUp), kEnter = keys::kEnter;

TEST_F(EditFieldTest, EditingKeys) {
  struct Case {
    const char* name;
    std::string text;
    int width;
    std::vector<std::string> typed;
    std::string result;
  };
  const std::vector<Case> cases = {
      {"typing appends at the end", "abcdefg", 20, {"X", kEnter}, "abcdefgX"},
      {"Home then Del removes the first", "abcdefg", 20, {kHome, kDel, kEnter}, "bcdefg"},
      {"End goes behind the last non-blank", "ab", 20, {kHome, kEnd, "X", kEnter}, "abX"},
      {"End on an empty text stays", "", 20, {kEnd, "X", kEnter}, "X"},
      {"overwrite replaces", "abcd", 10, {kHome, "X", kEnter}, "Xbcd"},
      {"insert drops what passes the last cell",
       "ABCD",
       4,
       {kHome, kRight, kIns, "X", kEnter},
       "AXBC"},
      {"the last cell is typed over again", "", 3, {"a", "b", "c", "d", "e", kEnter}, "abe"},
      {"Right into the blank part pads", "ab", 10, {kRight, kRight, "X", kEnter}, "ab  X"},
      {"Backspace removes left of the cursor", "abc", 10, {kLeft, "\b", kEnter}, "ac"},
      {"Del behind the text changes nothing", "abc", 10, {kDel, kEnter}, "abc"},
      {"trailing blanks go, leading stay", "", 10, {" ", "a", "b", "c", " ", " ", kEnter}, " abc"},
      {"a long text is cut to the field",
       "abcdefghijklmnopqrstuvwxy",
       20,
       {kEnter},
       "abcdefghijklmnopqrst"},
      {"control characters are typed", "", 5, {"\x01", kEnter}, "\x01"},
  };
  for (const Case& c : cases) EXPECT_EQ(Edit(c.text, c.width, c.typed), c.result) << c.name;
}

TEST_F(EditFieldTest, CursorStartsBehindTheTextOrOnTheLastCell) {
  keys = {kEnter};
  std::string text = "abcdefg";
  width = 20;
  console.Locate(5, 10);
  ui::EditField(console, text, width, key);
  EXPECT_EQ(console.CursorColumn(), 17) << "eighth cell";
  text = "abcdefghijklmnopqrstuvwxy";
  keys = {kEnter};
  console.Locate(5, 10);
  ui::EditField(console, text, width, key);
  EXPECT_EQ(console.CursorColumn(), 29) << "cell 20";
}

TEST_F(EditFieldTest, FieldShrinksToEndAtColumnEighty) {
  EXPECT_EQ(Edit("", 20, {kEnter}, 5, 70), "");
  EXPECT_EQ(width, 11);
  EXPECT_EQ(
      Edit("", 20, {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", kEnter}, 5, 70),
      "abcdefghijl");
}

TEST_F(EditFieldTest, EscKeepsTheTextAndOtherKeysEndLikeEnter) {
  EXPECT_EQ(Edit("keep", 10, {"x", "y", kHome, kDel, keys::kEsc}), "keep");
  EXPECT_EQ(key, keys::kEsc);
  for (const std::string& end :
       {kUp, keys::Extended(keys::kPgUp), keys::Extended(keys::kF1), keys::kTab,
        keys::Extended(keys::kDown), keys::Extended(keys::kPgDn)}) {
    EXPECT_EQ(Edit("ab", 10, {"c", end}), "abc") << keys::NameOf(end);
    EXPECT_EQ(key, end);
  }
}

TEST_F(EditFieldTest, EdgesToneAndChangeNothing) {
  EXPECT_EQ(Edit("ab", 2, {kRight, kHome, kLeft, "\b", kEnter}), "ab");
  EXPECT_EQ(Tones(), 3);
}

TEST_F(EditFieldTest, WidthZeroDoesNothing) {
  key = "old";
  std::string text = "abc";
  width = 0;
  console.Locate(5, 10);
  ui::EditField(console, text, width, key);
  EXPECT_EQ(text, "abc");
  EXPECT_EQ(key, "old");
  EXPECT_EQ(At(0, 5, 10).ch, ' ');
}

TEST_F(EditFieldTest, ScreenAndCursorShapeFollowTheMode) {
  console.SetColor(15, 1);
  keys = {"x", kIns};
  std::string text = "abc";
  width = 6;
  console.Locate(5, 10);
  EXPECT_THROW(ui::EditField(console, text, width, key), platform::ScriptExhausted);
  EXPECT_EQ(Text(0, 5, 10, 7), "abcx   ");
  EXPECT_EQ(At(0, 5, 15).attr, platform::Attribute(15, 1));
  EXPECT_EQ(device.screen().cursor_start(), 0) << "insert mode shows a full block";
  EXPECT_TRUE(device.screen().cursor_visible());
}

TEST_F(EditFieldTest, OverwriteModeShowsAnUnderlineAndLeavesItShowing) {
  EXPECT_EQ(Edit("abc", 6, {kLeft, kEnter}), "abc");
  EXPECT_EQ(device.screen().cursor_start(), 6);
  EXPECT_TRUE(device.screen().cursor_visible());
  EXPECT_EQ(console.CursorColumn(), 12);
}

}  // namespace

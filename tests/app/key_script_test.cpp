// SPDX-License-Identifier: MIT
#include "app/replay/key_script.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/core/keys.h"

namespace {

using app::replay::ParseKeyScript;
using app::replay::ScriptError;
using Kind = app::replay::ScriptItem::Kind;
namespace keys = platform::keys;

std::vector<std::string> Keys(std::string_view script) {
  std::vector<std::string> out;
  for (const auto& item : ParseKeyScript(script))
    out.push_back(item.kind == Kind::kKey ? item.key : "{" + std::to_string(int(item.kind)) + "}");
  return out;
}

TEST(KeyScript, TokensTextAndComments) {
  EXPECT_EQ(Keys("Enter Esc  F1\tF10 # Up Down\n y N 3#x\n Space"),
            (std::vector<std::string>{keys::kEnter, keys::kEsc, keys::Extended(keys::kF1),
                                      keys::Extended(keys::kF10), "y", "N", "3", " "}));
  EXPECT_EQ(Keys(R"("a \"b\" \\ #c")"),
            (std::vector<std::string>{"a", " ", "\"", "b", "\"", " ", "\\", " ", "#", "c"}));
  EXPECT_EQ(Keys("\"\xC3\xA9\""), (std::vector<std::string>{"\x82"})) << "typed as CP437";
}

TEST(KeyScript, Actions) {
  const auto items = ParseKeyScript(
      "{snap start} {insert A MONDAY} n {eject A} {new B X 720K} {wait 250} "
      "{swap A TUESDAY 12}");
  ASSERT_EQ(items.size(), 7u);
  EXPECT_EQ(items[6].kind, Kind::kSwap);
  EXPECT_EQ(items[6].args, (std::vector<std::string>{"A", "TUESDAY", "12"}));
  EXPECT_EQ(items[5].kind, Kind::kWait);
  EXPECT_EQ(items[5].args, (std::vector<std::string>{"250"}));
  EXPECT_EQ(items[0].kind, Kind::kSnap);
  EXPECT_EQ(items[0].args, (std::vector<std::string>{"start"}));
  EXPECT_EQ(items[1].kind, Kind::kInsert);
  EXPECT_EQ(items[1].args, (std::vector<std::string>{"A", "MONDAY"}));
  EXPECT_EQ(items[2].key, "n");
  EXPECT_EQ(items[3].kind, Kind::kEject);
  EXPECT_EQ(items[4].kind, Kind::kNew);
  EXPECT_EQ(items[4].args, (std::vector<std::string>{"B", "X", "720K"}));
}

TEST(KeyScript, MistakesNameTheirLine) {
  for (const char* bad : {"Enter\nEnterr", "Enter\n{snap}", "Enter\n{fly A}", "Enter\n\"open",
                          "Enter\n{snap x", "Enter\n{snap ../x}", "Enter\n{snap a/b}",
                          "Enter\n{snap final}", "Enter\n{wait soon}", "Enter\n{wait 3600001}",
                          "Enter\n{wait -5}", "Enter\n{swap A X 0}", "Enter\n{swap A X many}"}) {
    try {
      ParseKeyScript(bad);
      ADD_FAILURE() << bad;
    } catch (const ScriptError& e) {
      EXPECT_NE(std::string(e.what()).find("line 2"), std::string::npos) << e.what();
    }
  }
}

}  // namespace

namespace {

TEST(KeyScript, AFolderOrAMissingFileIsNoScript) {
  const std::filesystem::path folder = std::filesystem::temp_directory_path();
  for (const auto& path : {folder, folder / "quelm-no-such-script"}) {
    try {
      app::replay::LoadKeyScript(path);
      ADD_FAILURE() << path;
    } catch (const ScriptError& e) {
      EXPECT_NE(std::string(e.what()).find(path.string()), std::string::npos) << e.what();
    }
  }
}

}  // namespace

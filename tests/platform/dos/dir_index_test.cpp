// SPDX-License-Identifier: MIT
#include "platform/dos/dir_index.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/core/text.h"
#include "tests/support/host_files.h"

namespace platform::dos {
namespace {

namespace fs = std::filesystem;

std::vector<ListedName> Listing(const std::vector<std::string>& hosts) {
  std::vector<ListedName> listed;
  for (const std::string& host : hosts) listed.push_back({host, false});
  return listed;
}

// The index of the host folder `dir`, confined to it.
DirIndex HostIndex(const fs::path& dir) {
  return DirIndex(ListHostFolder(::open(dir.c_str(), O_RDONLY | O_DIRECTORY), dir, {}),
                  [dir](std::string_view host) { return KindInside(dir, host, {}); });
}

// "host=SHORT" of every entry, in the index's order.
std::vector<std::string> Shown(DirIndex& index) {
  std::vector<std::string> shown;
  for (const IndexEntry& entry : index.Entries())
    shown.push_back(entry.host + "=" + entry.short_name);
  return shown;
}

std::string HostFound(DirIndex& index, const std::string& dos_name) {
  const auto entry = index.Find(dos_name);
  return entry ? entry->host : "(none)";
}

TEST(DirIndexTest, AnAliasIsKeptOnceGivenAndItsNumberNeverGivenAgain) {
  DirIndex index(Listing({"Long name one.txt", "Long name two.txt"}));
  index.Removed("Long name one.txt");
  index.Added("Long name three.txt", true);
  index.Added("Long name one.txt", true);
  EXPECT_EQ(Shown(index), (std::vector<std::string>{"Long name one.txt=LONGNA~4.TXT",
                                                    "Long name three.txt=LONGNA~3.TXT",
                                                    "Long name two.txt=LONGNA~2.TXT"}));
  EXPECT_EQ(HostFound(index, "longna~2.txt"), "Long name two.txt");
  EXPECT_EQ(HostFound(index, "LONGNA~1.TXT"), "(none)");
}

TEST(DirIndexTest, NamesThatDifferOnlyInCaseShareNoShortName) {
  DirIndex index(Listing({"readme.txt", "README.TXT", "Long name.txt"}));
  EXPECT_EQ(Shown(index),
            (std::vector<std::string>{"Long name.txt=LONGNA~1.TXT", "README.TXT=README.TXT",
                                      "readme.txt=README~1.TXT"}));
  // By 8.3 name first: the one whose short name it is.
  EXPECT_EQ(HostFound(index, "ReadMe.Txt"), "README.TXT");
  EXPECT_EQ(HostFound(index, "readme~1.txt"), "readme.txt");
  ASSERT_TRUE(index.FindHost("readme.txt"));
  EXPECT_EQ(index.FindHost("readme.txt")->short_name, "README~1.TXT");
  EXPECT_FALSE(index.FindHost("Readme.txt")) << "host names match exactly";

  index.Removed("README.TXT");
  EXPECT_EQ(HostFound(index, "README.TXT"), "readme.txt") << "by its long name, any case";
  // A file really named as an alias takes that name; the alias's holder gets another.
  index.Added("longna~1.txt", true);
  index.Added("README.TXT", true);
  EXPECT_EQ(Shown(index),
            (std::vector<std::string>{"Long name.txt=LONGNA~2.TXT", "README.TXT=README.TXT",
                                      "longna~1.txt=LONGNA~1.TXT", "readme.txt=README~1.TXT"}));
}

// Entries removed are let go of and the tables grow as entries come: every lookup still
// finds what is there and nothing that went.
TEST(DirIndexTest, LookupsHoldThroughManyAdditionsAndRemovals) {
  DirIndex index(Listing({}));
  auto host = [](int i) {
    return i % 2 ? "F" + std::to_string(i) + ".TXT" : "File number " + std::to_string(i) + ".txt";
  };
  constexpr int kNames = 3000;
  for (int i = 0; i < kNames; ++i) index.Added(host(i), true);
  for (int i = 0; i < kNames; ++i)
    if (i % 3) index.Removed(host(i));
  for (int i = 1; i < kNames; i += 3) index.Added(host(i), true);

  std::vector<std::string> expected;
  for (int i = 0; i < kNames; i += 3) expected.push_back(host(i));
  for (int i = 1; i < kNames; i += 3) expected.push_back(host(i));
  std::vector<std::string> listed;
  for (const IndexEntry& entry : index.Entries()) {
    listed.push_back(entry.host);
    EXPECT_EQ(HostFound(index, entry.short_name), entry.host);
    EXPECT_EQ(HostFound(index, UpperCase(entry.long_name)), entry.host);
    ASSERT_TRUE(index.FindHost(entry.host)) << entry.host;
    EXPECT_EQ(index.FindHost(entry.host)->short_name, entry.short_name);
  }
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(listed, expected) << "in host order, those added later too";
  for (int i = 2; i < kNames; i += 3) {
    EXPECT_FALSE(index.FindHost(host(i))) << host(i);
    EXPECT_EQ(HostFound(index, host(i)), "(none)");
  }
}

// An alias that happens to be the name upper-cased is kept as well when a file of that name
// comes.
TEST(DirIndexTest, AnAliasEqualToItsOwnNameIsKept) {
  DirIndex index(Listing({"ABCDEF~2.TXT", "abcdef~2.txt"}));
  index.Removed("ABCDEF~2.TXT");
  index.Added("abcdef~1.txt", true);  // takes ABCDEF~1.TXT, its holder gets ABCDEF~2.TXT
  index.Added("ABCDEF~2.TXT", true);
  EXPECT_EQ(Shown(index),
            (std::vector<std::string>{"ABCDEF~2.TXT=ABCDEF~3.TXT", "abcdef~1.txt=ABCDEF~1.TXT",
                                      "abcdef~2.txt=ABCDEF~2.TXT"}));
}

TEST(DirIndexTest, AHostFolderListsInHostOrderAsEntriesComeAndGo) {
  const testing::TempFolder temp;
  const fs::path dir = fs::canonical(temp.path());
  // Gone before it was looked at: it stays gone.
  DirIndex empty = HostIndex(dir);
  testing::WriteHostFile(dir / "c.txt", "");
  empty.Added("c.txt", false);
  fs::remove(dir / "c.txt");
  empty.Removed("c.txt");
  EXPECT_EQ(Shown(empty), std::vector<std::string>{});
  for (const char* name : {"b.txt", "Long b name", "d"}) testing::WriteHostFile(dir / name, "");
  fs::create_symlink("/", dir / "away");
  DirIndex index = HostIndex(dir);
  EXPECT_EQ(Shown(index),
            (std::vector<std::string>{"Long b name=LONGBN~1", "away=AWAY", "b.txt=B.TXT", "d=D"}))
      << "a link is an entry of its own, wherever it leads";
  testing::WriteHostFile(dir / "a.txt", "");
  index.Added("a.txt", false);
  index.Added("gone.txt", false);  // no longer there when looked at
  index.Removed("d");
  EXPECT_EQ(Shown(index), (std::vector<std::string>{"Long b name=LONGBN~1", "a.txt=A.TXT",
                                                    "away=AWAY", "b.txt=B.TXT"}));
  EXPECT_FALSE(index.Find("gone.txt"));
}

}  // namespace
}  // namespace platform::dos

// SPDX-License-Identifier: MIT
// Backups and restores of drives whose host folders hold what DOS names cannot show as they
// are, or the machine's own folder: every file comes back under its own host name, and nothing
// of the machine is archived or written.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <map>
#include <set>

#include "tests/platform/diskette/peer_tools.h"
#include "tests/restore/restore_fixture.h"

namespace {

namespace fs = std::filesystem;
using restoretest::kToRestore;

// Every file below `root` by its path as the host has it: a small file's bytes, a hash of a
// larger one's; folders as "<folder>".
std::map<std::string, std::string> TreeOf(const fs::path& root) {
  std::map<std::string, std::string> tree;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    const std::string name = fs::relative(entry.path(), root).string();
    if (entry.is_directory()) {
      tree[name] = "<folder>";
      continue;
    }
    const std::string bytes = platform::testing::ReadHostFile(entry.path());
    tree[name] = bytes.size() < 100 ? bytes : "#" + std::to_string(std::hash<std::string>{}(bytes));
  }
  return tree;
}

ino_t Inode(const fs::path& path) {
  struct stat info {};
  ::stat(path.c_str(), &info);
  return info.st_ino;
}

// A backup of D: onto a new diskette M1 and its whole restore, through the program, with the
// archive read by lhasa between them.
class HostNamesTest : public restoretest::RestoreTest {
 protected:
  HostNamesTest() { WriteControlFile("a:,ASK\r\nD:\\*.*,HOME\r\n"); }

  void BackUp(const std::string& label = "M1") {
    ASSERT_EQ(Replay("Enter Enter {new A " + label + " 1.44M} {insert A " + label +
                     "} n Enter {snap backup} Enter Esc"),
              0)
        << errors.str();
    ASSERT_TRUE(Shows("backup", "Backup complete"));
  }
  // The archive's files as a peer ("lhasa x", "7z x -y", "bsdtar -xf") extracts them into a
  // fresh folder.
  std::map<std::string, std::string> Members(const std::string& tool = "lhasa x",
                                             const std::string& label = "M1",
                                             const std::string& name = "HOME1221.LZH") {
    const fs::path into = home / "lhasa";
    const fs::path archive = Diskette(label).CopyOut(name, home / name);
    fs::create_directories(into);
    const auto ran = platform::testing::RunPeer("cd '" + into.string() + "' && " + tool + " '" +
                                                archive.string() + "'");
    EXPECT_EQ(ran.status, 0) << ran.output;
    auto tree = TreeOf(into);
    fs::remove_all(into);
    return tree;
  }
  void Restore() {
    ASSERT_EQ(
        Replay("{insert A M1} " + std::string(kToRestore) + "Enter Enter Enter {snap done} x Esc"),
        0)
        << errors.str() << Slurp(out() / "done.txt");
    EXPECT_TRUE(Shows("done", "Restore complete, press any key"));
  }
};

// D: is the user's home, the machine's folder inside it as by default.
class MachineInsideADrive : public HostNamesTest {
 protected:
  MachineInsideADrive() {
    environment["QUELM_HOME"] = machine.string();
    environment["QUELM_DRIVE_C"] = C().string();
    environment["QUELM_DRIVE_D"] = user.string();
    Write(user / "notes.txt", "notes\r\n");
    Write(user / "docs/letter.txt", "Dear reader\r\n");
    Write(user / "work/todo.txt", "todo\r\n");
  }
  const fs::path user = home / "user";
  const fs::path machine = user / ".local/share/quelm";
};

TEST_F(MachineInsideADrive, NothingOfTheMachineIsArchivedOrRestored) {
  REQUIRE_PEER("lhasa");
  environment["QUELM_DRIVE_E"] = (user / "work").string();  // a drive's folder is data
  BackUp();
  // The folders on the way to the machine's are the user's.
  const std::map<std::string, std::string> data{
      {".local", "<folder>"},       {".local/share", "<folder>"},
      {"docs", "<folder>"},         {"docs/letter.txt", "Dear reader\r\n"},
      {"notes.txt", "notes\r\n"},   {"work", "<folder>"},
      {"work/todo.txt", "todo\r\n"}};
  EXPECT_EQ(Members(), data);
  const auto box = TreeOf(machine / "A");
  const ino_t lock = Inode(machine / "machine.lock");
  fs::remove_all(user / "docs");
  fs::remove(user / "notes.txt");
  fs::remove(user / "work/todo.txt");
  Restore();
  EXPECT_EQ(TreeOf(machine / "A"), box) << "the box is untouched";
  EXPECT_EQ(Inode(machine / "machine.lock"), lock) << "the lock is the one the program holds";
  for (const auto& [name, bytes] : data)
    EXPECT_EQ(
        fs::is_directory(user / name) ? "<folder>" : platform::testing::ReadHostFile(user / name),
        bytes)
        << name;
}

// Host files of one kind of name DOS cannot hold as it is, backed up from D: and restored into
// its emptied folder.
struct NameClass {
  const char* name;
  std::map<std::string, std::string> files;  // by host path, as TreeOf gives them
  // The peers that cannot give these names back: bsdtar takes no name that is not UTF-8 (it
  // refuses the member) and takes a leading '\' away as a root; 7z takes every '\' in an LZH
  // name for a folder's end.
  std::set<std::string> unread_by = {};
};

void PrintTo(const NameClass& names, std::ostream* out) { *out << names.name; }

class NamesComeBack : public HostNamesTest, public ::testing::WithParamInterface<NameClass> {};

TEST_P(NamesComeBack, ByteForByteUnderTheirOwnHostNames) {
  REQUIRE_PEER("lhasa");
  for (const auto& [name, bytes] : GetParam().files)
    if (bytes != "<folder>") Write(D(name), bytes);
  BackUp();
  for (const std::string tool : {"lhasa x", "7z x -y", "bsdtar -xf"}) {
    const std::string peer = tool.substr(0, tool.find(' '));
    if (!platform::testing::HavePeer(peer) || GetParam().unread_by.count(peer)) continue;
    EXPECT_EQ(Members(tool), GetParam().files) << "as " << tool << " sees the archive";
  }
  fs::remove_all(D());
  fs::create_directories(D());
  Restore();
  EXPECT_EQ(TreeOf(D()), GetParam().files);
}

// Restored over its own file, with another file beside it that DOS finds first by that name
// (the one of the folder's 8.3 name): the member replaces its own file, as the user allows.
TEST_F(HostNamesTest, AMemberReplacesItsOwnFileNotOneThatDiffersInCase) {
  Write(D("Foo.txt"), "archived");
  BackUp();
  Write(D("Foo.txt"), "changed");
  Write(D("FOO.TXT"), "another file");
  ASSERT_EQ(Replay("{insert A M1} " + std::string(kToRestore) +
                   "Enter Enter Enter {snap asked} y {snap done} x Esc"),
            0)
      << errors.str();
  EXPECT_TRUE(Shows("asked", "Foo.txt exists. Overwrite?"));
  EXPECT_TRUE(Shows("done", "Restore complete, press any key"));
  EXPECT_EQ(TreeOf(D()), (std::map<std::string, std::string>{{"FOO.TXT", "another file"},
                                                             {"Foo.txt", "archived"}}));
}

// A folder named in the control file by its alias is the same folder on every run, whatever
// names come beside it that sort before it.
TEST_F(HostNamesTest, AnAliasStaysWithItsFolderAcrossRuns) {
  REQUIRE_PEER("lhasa");
  WriteControlFile("a:,ASK\r\nD:\\MYDOCU~1\\*.*,DOCS\r\n");
  Write(D("My Documents/letter.txt"), "Dear reader");
  BackUp("M1");
  const std::map<std::string, std::string> letter{{"My Documents", "<folder>"},
                                                  {"My Documents/letter.txt", "Dear reader"}};
  EXPECT_EQ(Members("lhasa x", "M1", "DOCS1221.LZH"), letter);
  Write(D("My Docu 2020/old.txt"), "old");
  BackUp("M2");
  EXPECT_EQ(Members("lhasa x", "M2", "DOCS1221.LZH"), letter);
}

const NameClass kNameClasses[] = {
    {"Devices",
     {{"aux.c", "aux\r\n"},
      {"NUL", "nul"},
      {"con.txt", "con"},
      {"prn.log", "prn"},
      {"com1.txt", "com1"},
      {"lpt2", "lpt2"}}},
    {"Case", {{"Foo.txt", "lower"}, {"FOO.TXT", "UPPER"}, {"foo.TXT", "mixed"}}},
    {"Latin1",
     {{"caf\xe9.txt", "e acute"}, {"caf\xe8.txt", "e grave"}, {"caf_.txt", "blank"}},
     {"bsdtar"}},
    // Each folder with its own files, one of the same name in both, and a folder below.
    {"FolderCase",
     {{"sub", "<folder>"},
      {"sub/same.txt", "in sub"},
      {"sub/lower.txt", "lower"},
      {"SUB", "<folder>"},
      {"SUB/same.txt", "in SUB"},
      {"SUB/deep", "<folder>"},
      {"SUB/deep/Sub", "<folder>"},
      {"SUB/deep/Sub/x.txt", "x"},
      {"SUB/deep/SUB", "<folder>"},
      {"SUB/deep/SUB/x.txt", "X"}}},
    // Beside a file whose 8.3 name is the alias such a name would take.
    {"Backslash",
     {{"a\\b.txt", "backslash"},
      {"A_B~1.TXT", "alias's own"},
      {"dir", "<folder>"},
      {"dir/x\\y", "in a folder"}},
     {"7z"}},
    {"LeadingBackslash", {{"\\lead", "leading"}, {"\\", "alone"}}, {"7z", "bsdtar"}},
    // Folders by names DOS cannot hold, each with a file; the two of no CP437 code share the
    // alias base "__" and must stay apart.
    // bsdtar takes a leading "a:" for a drive letter.
    {"Colon", {{"a:b", "<folder>"}, {"a:b/in.txt", "colon"}, {"c:d.txt", "file"}}, {"bsdtar"}},
    {"FolderNoCp437",
     {{"日本", "<folder>"},
      {"日本/in.txt", "nihon"},
      {"中文", "<folder>"},
      {"中文/in.txt", "zhongwen"}}},
    {"FolderLatin1", {{"caf\xe9", "<folder>"}, {"caf\xe9/in.txt", "e acute"}}, {"bsdtar"}},
};

INSTANTIATE_TEST_SUITE_P(Classes, NamesComeBack, ::testing::ValuesIn(kNameClasses),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

// SPDX-License-Identifier: MIT
// lha a /x, lha l and lha e /x on the machine: round trips, the peer LZH tools, listings read
// at their columns, hostile archives and the questions before a file is replaced.
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <mutex>
#include <ostream>
#include <set>
#include <thread>
#include <tuple>
#include <vector>

#include "platform/programs/archiver/lh5_encoder.h"
#include "platform/programs/archiver/lzh_header.h"
#include "platform/programs/common/crc.h"
#include "platform/programs/common/temp_file.h"
#include "platform/shell/exit_codes.h"
#include "tests/platform/diskette/peer_tools.h"
#include "tests/platform/programs/archiver/archiver_trees.h"
#include "tests/platform/programs/archiver/machine_fixture.h"
#include "tests/support/denied_place.h"

namespace platform::programs {
namespace {

using Files = std::vector<std::pair<std::string, std::string>>;  // path under C:\data, bytes

// The process's limit of open files lowered while it lives, as a desktop sets it.
class OpenFileLimit {
 public:
  explicit OpenFileLimit(rlim_t files) {
    ::getrlimit(RLIMIT_NOFILE, &saved_);
    rlimit lowered = saved_;
    lowered.rlim_cur = std::min(files, saved_.rlim_cur);
    ::setrlimit(RLIMIT_NOFILE, &lowered);
  }
  ~OpenFileLimit() { ::setrlimit(RLIMIT_NOFILE, &saved_); }
  OpenFileLimit(const OpenFileLimit&) = delete;
  OpenFileLimit& operator=(const OpenFileLimit&) = delete;

 private:
  rlimit saved_{};
};

// A host command's output, stdout and stderr together, and whether it exited with status 0.
struct Captured {
  std::string output;
  bool ok = false;
};

Captured Capture(const std::string& command) {
  Captured captured;
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  char buffer[4096];
  while (std::size_t n = fread(buffer, 1, sizeof buffer, pipe)) captured.output.append(buffer, n);
  captured.ok = pclose(pipe) == 0;
  return captured;
}

// "data\\sub\\F.TXT" as a path under C:'s host folder.
std::string HostPath(std::string dos_path) {
  for (char& c : dos_path) {
    if (c == '\\') c = '/';
  }
  return dos_path;
}

struct RoundTripCase {
  const char* name;
  Files (*files)();
};
// Test listings show a case by its name.
void PrintTo(const RoundTripCase& c, std::ostream* out) { *out << c.name; }

class LhaRoundTrip : public ArchiverMachine, public ::testing::WithParamInterface<RoundTripCase> {};

TEST_P(LhaRoundTrip, SameBytesAndTimesThroughLhaAndThePeers) {
  const Files files = GetParam().files();
  std::int64_t stamp = 1766300000;
  for (const auto& [path, bytes] : files) Write(C("data/" + path), bytes, stamp += 2);
  Run("lha a /x ROUND c:\\data\\*.*");
  const fs::path archive = C("ROUND.LZH");
  ASSERT_TRUE(fs::exists(archive)) << Screen();

  struct Peer {
    std::string list, test, extract;
  };
  const std::string a = "'" + archive.string() + "'";
  const std::vector<Peer> peers = {
      {"lhasa l " + a, "lhasa t " + a, "lhasa x " + a},
      {"7z l " + a, "7z t " + a, "7z x -y " + a},
      {"bsdtar tvf " + a, "bsdtar tf " + a, "bsdtar xf " + a},
  };
  for (const Peer& peer : peers) {
    for (const std::string& command : {peer.list, peer.test}) {
      const Captured run = Capture(command);
      EXPECT_TRUE(run.ok) << command << "\n" << run.output;
      EXPECT_EQ(run.output.find("arning"), std::string::npos) << command << "\n" << run.output;
    }
    const fs::path into = home_ / "peer";
    fs::create_directories(into);
    const Captured run = Capture("cd '" + into.string() + "' && " + peer.extract);
    EXPECT_TRUE(run.ok) << peer.extract << "\n" << run.output;
    for (const auto& [path, bytes] : files)
      EXPECT_EQ(Read(into / "data" / path), bytes) << peer.extract << " " << path;
    fs::remove_all(into);
  }

  fs::remove_all(C("data"));
  Run("lha e /x ROUND");
  stamp = 1766300000;
  for (const auto& [path, bytes] : files) {
    EXPECT_EQ(Read(C("data/" + path)), bytes) << path;
    EXPECT_EQ(UnixTime(C("data/" + path)), stamp += 2) << path;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LhaRoundTrip,
    ::testing::Values(
        RoundTripCase{"SmallSizes",
                      [] {
                        return Files{{"EMPTY.TXT", ""},
                                     {"ONE.TXT", "1"},
                                     {"T4095.TXT", samples::Text(4095)},
                                     {"T4096.TXT", samples::Text(4096)},
                                     {"R4097.BIN", samples::Random(4097, 3)}};
                      }},
        RoundTripCase{"OneMiBRandomAndText",
                      [] {
                        return Files{{"RANDOM.BIN", samples::Random(1 << 20, 4)},
                                     {"TEXT.TXT", samples::Text(1 << 20)}};
                      }},
        RoundTripCase{"EightMiBMixed",
                      [] {
                        return Files{{"MIXED.DAT", samples::Mixed(8 << 20)}};
                      }},
        // Compressed in pieces, then stored when that did not shrink it.
        RoundTripCase{
            "ThreeMiBRandomLast",
            [] {
              return Files{{"A.TXT", samples::Text(2000)}, {"Z.BIN", samples::Random(3 << 20, 6)}};
            }},
        RoundTripCase{"DeepFolders",
                      [] {
                        return Files{{"a/b/c/d/e/f/g/h/i/j/DEEP.TXT", samples::Text(5000)},
                                     {"a/b/SIDE.TXT", "side"},
                                     {"a/TOP.TXT", "top"}};
                      }},
        RoundTripCase{"LongAndNonAsciiNames",
                      [] {
                        return Files{
                            {"R\xC3\xA9sum\xC3\xA9 of the year.txt", samples::Text(3000)},
                            {"Sch\xC3\xB6ne Gr\xC3\xBC\xC3\x9F"
                             "e/na\xC3\xAFve caf\xC3\xA9.doc",
                             "caf\xC3\xA9"},
                            {"My Documents/a rather long file name.text", samples::Random(777, 5)}};
                      }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ArchiverMachine, ArchivesOfJlhaAreExtractedAsLhasaExtractsThem) {
  const std::string text = samples::Text(40000);
  const std::string random = samples::Random(30000, 9);
  Write(home_ / "src/TEXT.TXT", text);
  Write(home_ / "src/sub/RANDOM.BIN", random);
  for (const char* level : {"0", "1", "2"}) {
    for (const char* method : {"5", "6", "7"}) {
      const std::string name = std::string("J") + level + method;
      ASSERT_TRUE(Host("cd '" + (home_ / "src").string() + "' && jlha a" + level + "o" + method +
                       " '" + C(name + ".LZH").string() + "' TEXT.TXT sub/RANDOM.BIN"));
      const Tree expected = LhasaTree(C(name + ".LZH"));
      ASSERT_EQ(expected.size(), 2u) << name;
      fs::create_directories(C(name));
      Run("cd \\" + name);
      Run("lha e /x ..\\" + name);
      Run("cd \\");
      EXPECT_EQ(HostTree(C(name)), expected) << name << Screen();
    }
  }
}

TEST_F(ArchiverMachine, ADamagedLevelZeroMemberFailsItsCrc) {
  const std::string text = samples::Text(40000);
  Write(home_ / "src/TEXT.TXT", text);
  ASSERT_TRUE(Host("cd '" + (home_ / "src").string() + "' && jlha a0z '" + C("J0.LZH").string() +
                   "' TEXT.TXT"));
  std::string archive = Read(C("J0.LZH"));
  archive[archive.size() / 2] ^= 0x08;
  Write(C("J0.LZH"), archive);
  EXPECT_EQ(Run("lha e /x J0"), 1) << "one file not extracted";
  EXPECT_FALSE(fs::exists(C("TEXT.TXT")));
  const std::string screen = Screen();
  EXPECT_NE(screen.find("text.txt: "), std::string::npos) << "the name as lhasa gives it\n"
                                                          << screen;
  EXPECT_NE(screen.find("CRC error, not extracted"), std::string::npos) << screen;
}

TEST_F(ArchiverMachine, ListingColumnsNameEveryMemberAndEachExtractsAlone) {
  const std::map<std::string, std::string> files = {{"data\\README.TXT", "top readme"},
                                                    {"data\\sub\\README.TXT", "sub readme"},
                                                    {"data\\A long name.text", "long"},
                                                    {"data\\short.c", "int main;"}};
  for (const auto& [path, bytes] : files) Write(C(HostPath(path)), bytes);
  Run("lha a /x WORK c:\\data\\*.*");
  Run("lha l WORK > dir.lst");
  const auto listed = Listed(Read(C("dir.lst")));
  ASSERT_EQ(listed.size(), files.size()) << Read(C("dir.lst"));
  std::set<std::string> names;
  for (const auto& [name, path] : listed) {
    names.insert(name);
    EXPECT_TRUE(files.count(path)) << path;
  }
  EXPECT_EQ(names.size(), files.size()) << "each member has a name of its own";
  EXPECT_TRUE(names.count("ALONGN~1.TEX") && names.count("SHORT.C     ") &&
              names.count("README.TXT  ") && names.count("README~1.TXT"));
  EXPECT_EQ(Read(C("dir.lst")).find(','), std::string::npos)
      << "the restore splits listing lines at commas";

  fs::remove_all(C("data"));
  for (std::size_t i = 0; i < listed.size(); ++i) {
    Run("lha e /x WORK " + listed[i].first);
    EXPECT_EQ(Read(C(HostPath(listed[i].second))), files.at(listed[i].second)) << listed[i].first;
    std::size_t count = 0;
    for (const auto& entry : fs::recursive_directory_iterator(C("data")))
      count += entry.is_regular_file();
    EXPECT_EQ(count, i + 1) << "only the named member is written";
  }
  EXPECT_EQ(Run("lha e /x WORK NOSUCH.TXT"), shell::exitcode::kNothingFound);
  EXPECT_NE(Screen().find("NOSUCH.TXT: not found"), std::string::npos) << Screen();
}

TEST_F(ArchiverMachine, AddingToAnArchiveReplacesMembersOfTheSamePath) {
  Write(C("data/KEEP.TXT"), "kept");
  Write(C("data/CHANGE.TXT"), "old");
  Run("lha a /x WORK c:\\data\\*.*");
  Write(C("data/CHANGE.TXT"), "new contents");
  Write(C("other/EXTRA.TXT"), "extra");
  Run("lha a /x WORK c:\\data\\CHANGE.TXT");
  Run("lha a /x WORK c:\\other\\*.*");
  Run("lha l WORK > dir.lst");
  EXPECT_EQ(Listed(Read(C("dir.lst"))).size(), 3u);
  fs::remove_all(C("data"));
  fs::remove_all(C("other"));
  Run("lha e /x WORK");
  EXPECT_EQ(Read(C("data/KEEP.TXT")), "kept");
  EXPECT_EQ(Read(C("data/CHANGE.TXT")), "new contents");
  EXPECT_EQ(Read(C("other/EXTRA.TXT")), "extra");
  EXPECT_FALSE(fs::exists(C("LHA$$$.TMP")));
}

TEST_F(ArchiverMachine, TheArchiveIsNeverAMemberOfItself) {
  Write(C("NOTE.TXT"), "note");
  Run("lha a /x SELF c:\\*.*");
  Run("lha a /x SELF c:\\*.*");
  Run("lha l SELF > dir.lst");
  const auto listed = Listed(Read(C("dir.lst")));
  ASSERT_EQ(listed.size(), 1u) << Read(C("dir.lst"));
  EXPECT_EQ(listed[0].second, "NOTE.TXT");
  EXPECT_FALSE(fs::exists(C("LHA$$$.TMP")));
}

// A link to a folder, the walk's own or another, is archived as a link: its folder's files
// are archived once, where they are.
TEST_F(ArchiverMachine, LinksToFoldersAreNotFollowed) {
  Write(C("data/ONE.TXT"), "one");
  Write(C("data/sub/TWO.TXT"), "two");
  Write(C("other/FILE.TXT"), "file");
  fs::create_directory_symlink("..", C("data/sub/back"));
  fs::create_directory_symlink(C(""), C("data/top"));
  fs::create_directory_symlink(C("other"), C("data/sub/also"));
  Run("lha a /x LINKS c:\\data\\*.*");
  Run("lha l LINKS > dir.lst");
  std::vector<std::string> paths;
  for (const auto& [name, path] : Listed(Read(C("dir.lst")))) paths.push_back(path);
  std::sort(paths.begin(), paths.end());
  EXPECT_EQ(paths, (std::vector<std::string>{"data\\ONE.TXT", "data\\sub\\TWO.TXT",
                                             "data\\sub\\also", "data\\sub\\back", "data\\top"}))
      << Read(C("dir.lst"));
  for (const char* link : {"data\\sub\\back -> ..", "data\\top -> ", "data\\sub\\also -> "})
    EXPECT_NE(Screen().find(std::string("Linking  ") + link), std::string::npos) << Screen();
}

TEST_F(ArchiverMachine, WithoutTheXSwitchOnlyNamesAreStoredAndRestored) {
  Write(C("data/TOP.TXT"), "top");
  Write(C("data/sub/DEEP.TXT"), "deep");
  Run("lha a FLAT c:\\data\\*.*");
  Run("lha l FLAT > dir.lst");
  const auto listed = Listed(Read(C("dir.lst")));
  ASSERT_EQ(listed.size(), 1u) << "subfolders belong to the folder's data only with /x";
  EXPECT_EQ(listed[0].second, "TOP.TXT");
  Run("lha a /x DEEP c:\\data\\*.*");
  fs::create_directories(C("work"));
  Run("cd \\work");
  Run("lha e \\DEEP");
  EXPECT_EQ(Read(C("work/TOP.TXT")), "top");
  EXPECT_EQ(Read(C("work/DEEP.TXT")), "deep");
  EXPECT_FALSE(fs::exists(C("work/data")));
}

TEST_F(ArchiverMachine, ExtractsFromTheDisketteIntoTheCurrentDirectory) {
  Write(C("data/ONE.TXT"), "one");
  Run("lha a /x DATA1221 c:\\data\\*.*");
  Box().Create("MONDAY", diskette::DisketteType::k1440K);
  Box().Insert("MONDAY");
  Run("copy DATA1221.LZH a: > nul");
  ASSERT_TRUE(Diskette("MONDAY").Exists("DATA1221.LZH")) << Screen();
  fs::remove_all(C("data"));
  Run("lha e /x a:DATA1221");
  EXPECT_EQ(Read(C("data/ONE.TXT")), "one") << Screen();
}

// Onto a diskette too small for the three files: the exit code counts the files that are not
// there, the one the disk filled up on and those after it.
TEST_F(ArchiverMachine, ExtractingOntoAFullDiskCountsEveryFileNotExtracted) {
  for (const char* name : {"ONE.BIN", "TWO.BIN", "THREE.BIN"})
    Write(C(std::string("data/") + name), samples::Random(150000, static_cast<unsigned>(name[1])));
  Run("lha a /x DATA1221 c:\\data\\*.*");
  Box().Create("SMALL", diskette::DisketteType::k360K);
  Box().Insert("SMALL");
  Run("a:");
  const int status = Run("lha e /x c:DATA1221");
  const std::size_t extracted = Diskette("SMALL").AllFiles().size();
  // How many fit depends on how the workers' temporary files met the full disk.
  ASSERT_LT(extracted, 3u) << Screen();
  EXPECT_EQ(status, static_cast<int>(3 - extracted)) << Screen();
  EXPECT_NE(Screen().find(std::to_string(3 - extracted) + " file"), std::string::npos) << Screen();
}

// More members than are handed out ahead of the one awaited (256 at most), and a disk that takes
// fewer than a hundred: the disk fills while headers are still to be read, and the members never
// reached are counted with the others.
TEST_F(ArchiverMachine, MembersNotReachedWhenTheDiskFillsAreCountedToo) {
  constexpr int kMembers = 600;
  for (int i = 0; i < kMembers; ++i)
    Write(C("data/F" + std::to_string(i) + ".BIN"),
          samples::Random(4000, static_cast<unsigned>(i)));
  Run("lha a /x DATA1221 c:\\data\\*.*");
  Box().Create("SMALL", diskette::DisketteType::k360K);
  Box().Insert("SMALL");
  Run("a:");
  const int status = Run("lha e /x c:DATA1221");
  const auto extracted = static_cast<int>(Diskette("SMALL").AllFiles().size());
  ASSERT_LT(extracted, kMembers) << Screen();
  const int left = kMembers - extracted;
  EXPECT_EQ(status, shell::exitcode::Counted(left)) << Screen();
  EXPECT_NE(Screen().find(": " + std::to_string(left) + " files not extracted"), std::string::npos)
      << Screen();
}

// A folder's time is the archive's, though files were put into it after it was made.
TEST_F(ArchiverMachine, FoldersGetTheirTimesFromTheArchive) {
  Write(C("data/sub/deeper/a.txt"), "a");
  Write(C("data/sub/b.txt"), "b");
  for (const char* folder : {"data/sub/deeper", "data/sub"}) {
    struct utimbuf times {
      1700000000, 1700000000
    };
    ASSERT_EQ(utime(C(folder).c_str(), &times), 0);
  }
  Run("lha a /x WORK c:\\data\\*.*");
  fs::remove_all(C("data"));
  ASSERT_EQ(Run("lha e /x WORK"), 0) << Screen();
  EXPECT_EQ(Read(C("data/sub/deeper/a.txt")), "a");
  EXPECT_EQ(UnixTime(C("data/sub")), 1700000000);
  EXPECT_EQ(UnixTime(C("data/sub/deeper")), 1700000000);
}

// The process may open only so many files (1,024 by default on a desktop): extracting many
// members over files that exist, each decoded member waiting for its question with its
// temporary file, stays within that limit whatever the archive's size.
TEST_F(ArchiverMachine, ManyMembersOverExistingFilesStayWithinTheLimitOfOpenFiles) {
  constexpr int kFiles = 1500;
  const auto name = [](int i) { return "data/F" + std::to_string(i) + ".TXT"; };
  for (int i = 0; i < kFiles; ++i) Write(C(name(i)), std::to_string(i));
  Run("lha a /x WORK c:\\data\\*.*");
  for (int i = 0; i < kFiles; ++i) Write(C(name(i)), "changed");
  Keys({"A"});
  {
    const OpenFileLimit limit(400);
    EXPECT_EQ(Run("lha e /x WORK"), 0) << Screen();
  }
  for (int i = 0; i < kFiles; ++i) ASSERT_EQ(Read(C(name(i))), std::to_string(i)) << name(i);
}

TEST_F(ArchiverMachine, ExistingFilesAreReplacedOnlyWhenTheUserSaysSo) {
  for (const char* name : {"ONE.TXT", "TWO.TXT", "THREE.TXT"})
    Write(C(std::string("data/") + name), name);
  Run("lha a /x WORK c:\\data\\*.*");
  auto scribble = [&] {
    for (const char* name : {"ONE.TXT", "TWO.TXT", "THREE.TXT"})
      Write(C(std::string("data/") + name), "changed");
  };
  // Answers each question by the file it names; an unexpected key comes first and is ignored.
  std::map<std::string, std::deque<std::string>> answers;
  std::vector<std::string> asked;
  OnKey([&] {
    const std::string screen = Screen();
    const std::size_t question = screen.rfind(" exists. Overwrite? [Y/N/A]");
    ASSERT_NE(question, std::string::npos);
    const std::size_t start = screen.rfind('\n', question) + 1;
    const std::string file = screen.substr(start, question - start);
    if (asked.empty() || asked.back() != file) asked.push_back(file);
    keys_.push_back(answers[file].front());
    answers[file].pop_front();
  });
  scribble();
  answers = {{"data\\ONE.TXT", {"x", "n"}}, {"data\\TWO.TXT", {"Y"}}, {"data\\THREE.TXT", {"N"}}};
  Run("lha e /x WORK");
  EXPECT_EQ(asked.size(), 3u);
  EXPECT_EQ(Read(C("data/ONE.TXT")), "changed");
  EXPECT_EQ(Read(C("data/TWO.TXT")), "TWO.TXT");
  EXPECT_EQ(Read(C("data/THREE.TXT")), "changed");
  scribble();
  asked.clear();
  answers = {{"data\\ONE.TXT", {"a"}}, {"data\\TWO.TXT", {"a"}}, {"data\\THREE.TXT", {"a"}}};
  Run("lha e /x WORK");
  EXPECT_EQ(asked.size(), 1u) << "A answers the questions that follow";
  EXPECT_EQ(Read(C("data/ONE.TXT")), "ONE.TXT");
  EXPECT_EQ(Read(C("data/THREE.TXT")), "THREE.TXT");
}

// A level-2 member written by hand, for archives no honest archiver makes.
std::string Member(const std::vector<std::string>& path, const std::string& data,
                   std::string extra = {}) {
  MemberHeader header;
  header.method = "-lh0-";
  header.path = path;
  header.packed_size = static_cast<std::uint32_t>(data.size());
  header.original_size = header.packed_size;
  header.crc = Crc16(0, Bytes(data.data(), data.size()));
  header.unix_time = 1766300000;
  std::string bytes = EncodeLevel2(header);
  if (!extra.empty()) {
    // Inserted before the closing size word; the header CRC is left as it was, so only
    // readers that skip the check would take it: patch size and CRC again.
    bytes.insert(bytes.size() - 2, extra);
    PutLe(bytes, lzh::kSize, bytes.size());
    PutLe(bytes, lzh::kOwnHeaderCrc, 0);
    PutLe(bytes, lzh::kOwnHeaderCrc, Crc16(0, Bytes(bytes.data(), bytes.size())));
  }
  return bytes + data;
}

// A Unix symbolic link member: mode 0120777 and the name "link|target".
std::string LinkMember(const std::string& name, const std::string& target) {
  const std::string mode_header = std::string("\x05\x00\x50\xFF\xA1", 5);
  return Member({name + "|" + target}, "", mode_header);
}

TEST_F(ArchiverMachine, HostileArchivesWriteNothingOutsideTheCurrentDirectory) {
  const std::string archive =
      Member({"..", "UP.TXT"}, "up") + Member({"SUB", "..", "..", "UP2.TXT"}, "up2") +
      Member({"", "ABS.TXT"}, "abs") + Member({"C:", "DRIVE.TXT"}, "drive") +
      Member({"DEV", "NUL.TXT"}, "device") + Member({"CON:"}, "device2") +
      Member({"DIR?", "X.TXT"}, "wildcard folder") + Member({"SUB", ".."}, "up3") +
      LinkMember("OUT", "/tmp") + Member({"OUT", "EVIL.TXT"}, "evil") +
      Member({"FOUND", "EVIL2.TXT"}, "evil2") + Member({"GOOD.TXT"}, "good") +
      std::string(1, kEndOfArchive);
  Write(C("EVIL.LZH"), archive);
  fs::create_directories(C("work"));
  // A link found in the way, not made by the archive: no member goes through it either.
  const testing::TempFolder outside("outside");
  fs::create_directory_symlink(outside.path(), C("work/FOUND"));
  Run("cd \\work");
  Run("lha e /x \\EVIL");
  EXPECT_EQ(Read(C("work/GOOD.TXT")), "good");
  // A leading \ or drive letter is taken away: the member lands under the current directory.
  EXPECT_EQ(Read(C("work/ABS.TXT")), "abs");
  EXPECT_EQ(Read(C("work/DRIVE.TXT")), "drive");
  // A device's name is a host file's name like any other: the device itself is never opened.
  EXPECT_EQ(Read(C("work/DEV/NUL.TXT")), "device");
  EXPECT_EQ(Read(C("work/CON:")), "device2");
  // A Unix header's names are the host's: a folder's too, made by its name, wildcard and all.
  EXPECT_EQ(Read(C("work/DIR?/X.TXT")), "wildcard folder");
  for (const char* name :
       {"UP.TXT", "UP2.TXT", "ABS.TXT", "DRIVE.TXT", "work/UP.TXT", "work/UP2.TXT", "work/SUB"}) {
    EXPECT_FALSE(fs::exists(C(name))) << name;
  }
  // The link member is the same link, and nothing is written through it.
  EXPECT_EQ(fs::read_symlink(C("work/OUT")), "/tmp");
  EXPECT_FALSE(fs::exists(home_ / "UP.TXT"));
  EXPECT_FALSE(fs::exists("/tmp/EVIL.TXT"));
  EXPECT_TRUE(fs::is_empty(outside.path()));
  const std::string screen = Screen();
  for (const char* line :
       {"..\\UP.TXT: unsafe path", "SUB\\..\\..\\UP2.TXT: unsafe path", "SUB\\..: unsafe path",
        "Linking  OUT -> \\tmp", "OUT\\EVIL.TXT: unsafe path",
        "FOUND\\EVIL2.TXT: Path not found - FOUND, not extracted",
        "Leading \\ and drive letters removed from member names"}) {
    EXPECT_NE(screen.find(line), std::string::npos) << line << "\n" << screen;
  }
}

TEST_F(ArchiverMachine, DamagedOrTruncatedArchivesLeaveNoCompleteLookingFile) {
  const std::string text = samples::Text(200000);
  MemberHeader header;
  header.path = {"BIG.TXT"};
  const std::string packed = CompressLh5(Bytes(text.data(), text.size())).Finish();
  header.packed_size = static_cast<std::uint32_t>(packed.size());
  header.original_size = static_cast<std::uint32_t>(text.size());
  header.crc = Crc16(0, Bytes(text.data(), text.size()));
  const std::string good = EncodeLevel2(header) + packed + Member({"AFTER.TXT"}, "after") +
                           std::string(1, kEndOfArchive);
  std::string flipped = good;
  flipped[good.size() / 3] ^= 0x01;
  std::string bad_crc = Member({"BIG.TXT"}, text) + std::string(1, kEndOfArchive);
  bad_crc[bad_crc.size() - 100] ^= 0x40;
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"flipped", flipped},
      {"stored with a bad CRC", bad_crc},
      {"truncated", good.substr(0, good.size() / 2)}};
  for (const auto& [what, bytes] : cases) {
    Write(C("BAD.LZH"), bytes);
    Write(C("BIG.TXT"), "the living file");
    Keys({"y"});
    Run("lha e /x BAD");
    EXPECT_EQ(Read(C("BIG.TXT")), "the living file") << what;
    EXPECT_FALSE(fs::exists(C("LHA$$$.TMP"))) << what;
    EXPECT_NE(Screen().find("BIG.TXT"), std::string::npos) << what << Screen();
    keys_.clear();
  }
}

// An archive behind a self-extracting program: its first header is looked for in the 64 KiB
// after the archive's start. The library still finds one that starts a few bytes further on,
// whose bytes do not all stand in that window: that header is damaged, and no member's data
// is read from a place only guessed.
TEST_F(ArchiverMachine, AFirstHeaderBeyondTheSearchedStubIsADamagedHeader) {
  namespace exitcode = shell::exitcode;
  const std::string member = Member({"SFX.TXT"}, "behind the program") + kEndOfArchive;
  const struct {
    std::size_t stub;
    int status;
  } cases[] = {{1000, exitcode::kDone}, {64 * 1024 + 4, exitcode::kDamaged}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stub);
    fs::remove(C("SFX.TXT"));
    Write(C("SFX.LZH"), std::string(c.stub, 'M') + member);
    EXPECT_EQ(Run("lha e SFX"), c.status);
    EXPECT_EQ(fs::exists(C("SFX.TXT")), c.status == exitcode::kDone);
    EXPECT_EQ(Screen().find("damaged header") != std::string::npos, c.status != exitcode::kDone)
        << Screen();
    // Neither extracted nor refused: its data is never read.
    EXPECT_EQ(Screen().find("SFX.TXT: "), std::string::npos) << Screen();
  }
}

TEST_F(ArchiverMachine, BadInputGivesAMessageAndNoArchive) {
  Write(C("data/FILE.TXT"), "file");
  Write(C("NOTLZH.LZH"), "This is plainly not an LZH archive, only some text.");
  namespace exitcode = shell::exitcode;
  struct Case {
    std::string line, message;
    int status;
  };
  const std::vector<Case> cases = {
      {"lha a /x BAD c:\\nodir\\*.*", "Path not found", exitcode::kNothingFound},
      {"lha a /x BAD q:\\data\\*.*", "Invalid drive", exitcode::kNothingFound},
      {"lha a /x BAD c:\\da*a\\*.*", "Invalid path", exitcode::kUsage},
      {"lha a /x BAD c:\\data\\..\\*.*", "Invalid path", exitcode::kUsage},
      {"lha a /x BAD c:\\data\\*.XYZ", "No files found", exitcode::kNothingFound},
      {"lha a /x BAD", "Invalid path", exitcode::kUsage},
      {"lha q BAD", "Usage", exitcode::kUsage},
      {"lha l NOTLZH", "not an LZH archive", exitcode::kDamaged},
      {"lha e /x NOTLZH", "not an LZH archive", exitcode::kDamaged},
      {"lha l MISSING", "File not found", exitcode::kDamaged},
  };
  for (const auto& [line, message, status] : cases) {
    EXPECT_EQ(Run(line), status) << line;
    EXPECT_NE(Screen().find(message), std::string::npos) << line << "\n" << Screen();
    EXPECT_FALSE(fs::exists(C("BAD.LZH"))) << line;
  }
  Run("lha a /x NOTLZH c:\\data\\*.*");
  EXPECT_EQ(Read(C("NOTLZH.LZH")), "This is plainly not an LZH archive, only some text.");
}

TEST_F(ArchiverMachine, AFileOverFourGiBIsRefusedAndTheRestArchived) {
  Write(C("data/SMALL.TXT"), "small");
  { std::ofstream(C("data/HUGE.BIN"), std::ios::binary); }
  fs::resize_file(C("data/HUGE.BIN"), (std::uint64_t{4} << 30) + 1);
  Run("lha a /x WORK c:\\data\\*.*");
  EXPECT_NE(Screen().find("HUGE.BIN is larger than 4 GiB"), std::string::npos) << Screen();
  fs::remove_all(C("data"));
  Run("lha e /x WORK");
  EXPECT_EQ(Read(C("data/SMALL.TXT")), "small");
  EXPECT_FALSE(fs::exists(C("data/HUGE.BIN")));
}

// Files a temporary name of the archiver would have: LH??????.TMP anywhere under the folder.
std::vector<std::string> LeftTemporaries(const fs::path& root) {
  std::vector<std::string> left;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    const std::string name = entry.path().filename().string();
    if (name.size() == 12 && name.rfind("LH", 0) == 0 && name.substr(8) == ".TMP")
      left.push_back(name);
  }
  return left;
}

TEST_F(ArchiverMachine, AUsersTemporaryLookingFilesAreMembersLikeAnyOtherAndSurvive) {
  Write(C("LHA$$$.TMP"), "the user's own file beside the archive");
  Write(C("data/LHA$$$.TMP"), "a member of that name");
  Write(C("data/OTHER.TXT"), "other");
  Run("lha a /x WORK c:\\data\\*.*");
  Run("lha a /x WORK c:\\data\\OTHER.TXT");
  Run("lha l WORK > dir.lst");
  std::set<std::string> paths;
  for (const auto& [name, path] : Listed(Read(C("dir.lst")))) paths.insert(path);
  EXPECT_EQ(paths, (std::set<std::string>{"data\\LHA$$$.TMP", "data\\OTHER.TXT"}))
      << Read(C("dir.lst"));
  fs::remove_all(C("data"));
  Run("lha e /x WORK");
  Write(C("data/OTHER.TXT"), "changed");
  Keys({"a"});
  Run("lha e /x WORK");
  EXPECT_EQ(Read(C("data/LHA$$$.TMP")), "a member of that name") << Screen();
  EXPECT_EQ(Read(C("data/OTHER.TXT")), "other");
  EXPECT_EQ(Read(C("LHA$$$.TMP")), "the user's own file beside the archive");
  // A damaged member and a refused archive leave no temporary file either.
  std::string damaged = Read(C("WORK.LZH"));
  damaged[damaged.size() - 4] ^= 0x01;
  Write(C("BAD.LZH"), damaged);
  fs::create_directories(C("x"));
  Run("cd \\x");
  Run("lha e /x \\BAD");
  Run("cd \\");
  Run("lha a /x BAD c:\\data\\*.*");
  EXPECT_EQ(LeftTemporaries(C()), std::vector<std::string>{}) << Screen();
}

TEST_F(ArchiverMachine, ReadOnlyArchivesAndFilesAreNeverReplaced) {
  Write(C("data/ONE.TXT"), "one");
  Write(C("data/TWO.TXT"), "two");
  Run("lha a /x WORK c:\\data\\*.*");
  const std::string before = Read(C("WORK.LZH"));
  fs::permissions(C("WORK.LZH"),
                  fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
  Write(C("data/NEW.TXT"), "new");
  Run("lha a /x WORK c:\\data\\NEW.TXT");
  EXPECT_NE(Screen().find("Access denied"), std::string::npos) << Screen();
  EXPECT_EQ(Read(C("WORK.LZH")), before);

  Write(C("data/ONE.TXT"), "read-only copy");
  Write(C("data/TWO.TXT"), "changed");
  fs::permissions(C("data/ONE.TXT"),
                  fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
  Keys({"a"});
  Run("lha e /x WORK");
  EXPECT_EQ(Read(C("data/ONE.TXT")), "read-only copy");
  EXPECT_EQ(Read(C("data/TWO.TXT")), "two") << "the other members are extracted";
  EXPECT_NE(Screen().find("data\\ONE.TXT: Access denied"), std::string::npos) << Screen();
  EXPECT_EQ(LeftTemporaries(C()), std::vector<std::string>{});
}

TEST_F(ArchiverMachine, TheDriveQuestionIsAskedFromTheConsolesThreadOnly) {
  Box().Create("MONDAY", diskette::DisketteType::k1440K);
  std::map<std::string, std::string> files;
  for (int i = 0; i < 24; ++i)
    files["F" + std::to_string(i) + ".TXT"] = samples::Text(3000 + 100 * i);
  for (const auto& [name, bytes] : files) Diskette("MONDAY").Write(name, bytes);
  std::mutex mutex;
  std::vector<std::thread::id> asked;
  // The diskette goes in when the question is on the screen.
  OnKey([&] {
    const std::lock_guard lock(mutex);
    asked.push_back(std::this_thread::get_id());
    Box().Insert("MONDAY");
    keys_.push_back("r");
  });
  // lha a reads the diskette from its walking and compressing threads...
  Run("lha a /x WORK a:\\*.*");
  ASSERT_FALSE(asked.empty()) << Screen();
  // ... and lha e writes onto it from its decoding threads.
  for (const auto& [name, bytes] : files) Diskette("MONDAY").Remove(name);
  Box().Eject();
  const std::size_t before = asked.size();
  Run("a:");
  Run("lha e /x c:\\WORK.LZH");
  Run("c:");
  EXPECT_GT(asked.size(), before) << Screen();
  for (const std::thread::id& id : asked) EXPECT_EQ(id, std::this_thread::get_id());
  for (const auto& [name, bytes] : files)
    EXPECT_EQ(Diskette("MONDAY").Read(name), bytes) << name << Screen();
}

TEST_F(ArchiverMachine, TheArchiveIsFoundByAFullPathFromAnotherDrivesDirectory) {
  Write(C("data/FILE.TXT"), "file");
  Write(C("data/OTHER.TXT"), "other");
  Run("md c:\\tmp$$$");
  Run("lha a /x c:\\tmp$$$\\DATA1223 c:\\data\\*.*");
  Box().Create("MONDAY", diskette::DisketteType::k1440K);
  Box().Insert("MONDAY");
  Run("md a:\\tmp$$$");
  Run("copy c:\\tmp$$$\\DATA1223.LZH a:\\tmp$$$ > nul");
  fs::create_directories(C("work"));
  Run("cd \\work");
  Run("a:");
  // From the root of A: with C:'s current directory elsewhere: the one member named...
  Run("lha e /x c:\\tmp$$$\\DATA1223.LZH FILE.TXT");
  EXPECT_EQ(Diskette("MONDAY").Read("DATA/FILE.TXT"), "file") << Screen();
  EXPECT_FALSE(Diskette("MONDAY").Exists("DATA/OTHER.TXT"));
  // ... and the whole archive by a path from the current drive's root.
  Keys({"n"});
  Run("lha e /x \\tmp$$$\\DATA1223.LZH");
  Run("c:");
  EXPECT_EQ(Diskette("MONDAY").Read("DATA/OTHER.TXT"), "other") << Screen();
  EXPECT_FALSE(fs::exists(C("work/data")));
}

// Host names no DOS path holds, one of each kind of character (and characters CP437 lacks), and
// the 8.3 name DOS shows for each.
const std::vector<std::pair<std::string, std::string>> kHostOnlyNames = {
    {"Screenshot 10:00:00.png", "SCREEN~1.PNG"},
    {"what?.txt", "WHAT_~1.TXT"},
    {"star*.txt", "STAR_~1.TXT"},
    {"quote\"s.txt", "QUOTE_~1.TXT"},
    {"angle<>", "ANGLE_~1"},
    {"pipe|name", "PIPE_N~1"},
    {"tab\tname", "TAB_NA~1"},
    {"ctl\x01\x1f.txt", "CTL__~1.TXT"},
    {"trail.", "TRAIL~1"},
    {"blank ", "BLANK~1"},
    {"\u65e5\u672c\u8a9e.txt", "___.TXT"},
    {"snow\u2603man", "SNOW_MAN"},
    {"back\\slash", "BACK_S~1"}};

TEST_F(ArchiverMachine, HostNamesDosCannotHoldComeBackUnderTheSameNamesBytesAndTimes) {
  std::int64_t stamp = 1766300000;
  for (const auto& [host, dos_name] : kHostOnlyNames)
    Write(C("data/" + host), "bytes of " + host, stamp += 2);
  Write(C("data/an ordinary long name.txt"), "ordinary", stamp += 2);
  Run("lha a /x WORK c:\\data\\*.*");
  EXPECT_EQ(Screen().find("cannot"), std::string::npos) << "each is stored as it is\n" << Screen();
  // Listings show each by its 8.3 name, the name lha e takes for the one member.
  Run("lha l WORK > dir.lst");
  std::set<std::string> listed;
  for (const auto& [name, path] : Listed(Read(C("dir.lst"))))
    listed.insert(name.substr(0, name.find(' ')));
  for (const auto& [host, dos_name] : kHostOnlyNames)
    EXPECT_TRUE(listed.count(dos_name)) << dos_name;

  const auto files_in_data = [&] {
    std::size_t files = 0;
    for (const auto& entry : fs::recursive_directory_iterator(C("data")))
      files += entry.is_regular_file();
    return files;
  };
  fs::remove_all(C("data"));
  Run("lha e /x WORK");
  stamp = 1766300000;
  for (const auto& [host, dos_name] : kHostOnlyNames) {
    EXPECT_EQ(Read(C("data/" + host)), "bytes of " + host) << host << Screen();
    EXPECT_EQ(UnixTime(C("data/" + host)), stamp += 2) << host;
  }
  EXPECT_EQ(Read(C("data/an ordinary long name.txt")), "ordinary");
  EXPECT_EQ(files_in_data(), kHostOnlyNames.size() + 1) << "nothing comes back under a second name";

  // Once more over the files now there: each is asked about, and replaced on yes.
  Write(C("data/quote\"s.txt"), "changed");
  Keys({"a"});
  Run("lha e /x WORK");
  EXPECT_EQ(Read(C("data/quote\"s.txt")), "bytes of quote\"s.txt") << Screen();
  EXPECT_EQ(files_in_data(), kHostOnlyNames.size() + 1);

  fs::remove_all(C("data"));
  Run("lha e /x WORK SCREEN~1.PNG");
  EXPECT_EQ(Read(C("data/Screenshot 10:00:00.png")), "bytes of Screenshot 10:00:00.png")
      << Screen();
  EXPECT_EQ(files_in_data(), 1u);
}

TEST_F(ArchiverMachine, OnADisketteHostOnlyNamesComeBackUnderTheir83NamesAndThatIsSaid) {
  Write(C("data/Screenshot 10:00:00.png"), "shot");
  Write(C("data/pipe|name"), "pipe");
  Write(C("data/back\\slash"), "backslash");
  Run("lha a /x WORK c:\\data\\*.*");
  Box().Create("MONDAY", diskette::DisketteType::k1440K);
  Box().Insert("MONDAY");
  Run("a:");
  Run("lha e /x c:\\WORK");
  EXPECT_EQ(Diskette("MONDAY").Read("DATA/SCREEN~1.PNG"), "shot") << Screen();
  EXPECT_EQ(Diskette("MONDAY").Read("DATA/PIPE_N~1"), "pipe") << Screen();
  EXPECT_EQ(Diskette("MONDAY").Read("DATA/BACK_S~1"), "backslash") << Screen();
  EXPECT_NE(
      Screen().find(
          "data\\Screenshot 10:00:00.png: a name DOS cannot give back, extracted as SCREEN~1"),
      std::string::npos)
      << Screen();
}

// Folders stored by host names DOS cannot hold: on a diskette each gets an alias of its own,
// so the two whose names have no CP437 code (both "__" to DOS) never share one.
TEST_F(ArchiverMachine, OnADisketteHostOnlyFolderNamesEachTakeAnAliasOfTheirOwn) {
  Write(C("data/\xE6\x97\xA5\xE6\x9C\xAC/in.txt"), "nihon");
  Write(C("data/\xE4\xB8\xAD\xE6\x96\x87/in.txt"), "zhongwen");
  Write(C("data/a:b/in.txt"), "colon");
  Run("lha a /x WORK c:\\data\\*.*");
  Box().Create("MONDAY", diskette::DisketteType::k1440K);
  Box().Insert("MONDAY");
  Run("a:");
  Run("lha e /x c:\\WORK");
  auto diskette = Diskette("MONDAY");
  EXPECT_EQ(
      (std::set<std::string>{diskette.Read("DATA/__~1/IN.TXT"), diskette.Read("DATA/__~2/IN.TXT")}),
      (std::set<std::string>{"nihon", "zhongwen"}))
      << Screen();
  EXPECT_EQ(diskette.Read("DATA/A_B~1/IN.TXT"), "colon") << Screen();
}

// lha e writes a new member at its own name: that file is a temporary one until its data is all
// there, so that the clean-up after a kill takes it away, and the user's once kept. A file of
// that name, in any case, is never touched.
TEST_F(ArchiverMachine, AFileMadeAtItsTargetIsTemporaryUntilKept) {
  dos::Dos& dos = machine_->dos();
  Write(C("USER.TXT"), "the user's");
  EXPECT_EQ(TempFile::AtTarget(dos, Destination("C:\\user.txt")), nullptr);
  EXPECT_EQ(Read(C("USER.TXT")), "the user's");
  {
    const auto half = TempFile::AtTarget(dos, Destination("C:\\HALF.TXT"));
    ASSERT_NE(half, nullptr);
    half->file().Write("half of it");
    half->file().Close();
    dos.RemoveTemporaries();  // as the start after a kill does
    EXPECT_FALSE(fs::exists(C("HALF.TXT")));
  }
  const auto whole = TempFile::AtTarget(dos, Destination("C:\\WHOLE.TXT"));
  ASSERT_NE(whole, nullptr);
  whole->file().Write("all of it");
  whole->Keep();
  dos.RemoveTemporaries();
  EXPECT_EQ(Read(C("WHOLE.TXT")), "all of it");
}

}  // namespace
}  // namespace platform::programs

namespace platform::programs {
namespace {

// A FIFO or a socket among the files is never opened (a FIFO's open would wait for a writer
// for ever): each is named, counted in the exit code, and left out of the archive.
TEST_F(ArchiverMachine, SpecialFilesAreNamedCountedAndNeverOpened) {
  Write(C("data/plain.txt"), "plain");
  ASSERT_EQ(::mkfifo(C("data/pipe").c_str(), 0644), 0);
  const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string sock_path = C("data/sock").string();
  ASSERT_LT(sock_path.size(), sizeof address.sun_path);
  sock_path.copy(address.sun_path, sock_path.size());
  ASSERT_EQ(::bind(sock, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  EXPECT_EQ(Run("lha a /x SPECIAL c:\\data\\*.*"), 2) << Screen();
  ::close(sock);
  for (const char* name : {"data\\pipe is a FIFO, socket or device: not archived",
                           "data\\sock is a FIFO, socket or device: not archived"})
    EXPECT_NE(Screen().find(name), std::string::npos) << name << "\n" << Screen();
  Run("lha l SPECIAL > c:\\list.txt");
  const std::string list = Read(C("list.txt"));
  EXPECT_NE(list.find("plain.txt"), std::string::npos) << list;
  EXPECT_EQ(list.find("pipe"), std::string::npos) << list;
  EXPECT_EQ(list.find("sock"), std::string::npos) << list;
}

// A sub-folder that cannot be read costs its own files only: it is named and counted as one
// member not archived, and the rest of the tree, after it too, is archived.
TEST_F(ArchiverMachine, AnUnreadableFolderIsNamedCountedAndTheRestArchived) {
  Write(C("data/a.txt"), "a");
  Write(C("data/closed/x.txt"), "x");
  Write(C("data/open/y.txt"), "y");
  {
    const testing::DeniedPlace closed(C("data/closed"));
    EXPECT_EQ(Run("lha a /x TREE c:\\data\\*.*"), 1) << Screen();
  }
  EXPECT_NE(Screen().find("data\\closed is a folder that cannot be read: not archived"),
            std::string::npos)
      << Screen();
  Run("lha l TREE > c:\\list.txt");
  const std::string list = Read(C("list.txt"));
  for (const char* name : {"a.txt", "y.txt"}) EXPECT_NE(list.find(name), std::string::npos) << list;
  EXPECT_EQ(list.find("closed"), std::string::npos) << list;
}

// What the commands and the archiver say of a folder or file the host refuses to open names it
// by its DOS path, never by the host's, where the machine's own folder would show.
TEST_F(ArchiverMachine, MessagesOfAnUnreadableFolderNameItsDosPath) {
  Write(C("work/closed/x.txt"), "x");
  Write(C("a.txt"), "a");
  Write(C("locked.txt"), "locked");
  const std::pair<const char*, const char*> cases[] = {
      {"dir c:\\work\\closed", "Path not found"},
      {"copy c:\\work\\closed\\x.txt c:\\", "File not found - c:\\work\\closed\\x.txt"},
      {"copy c:\\a.txt c:\\work\\closed", "File creation error"},
      {"copy c:\\locked.txt c:\\copy.txt", "Access denied - c:\\LOCKED.TXT"},
      {"type c:\\work\\closed\\x.txt", "File not found - c:\\work\\closed\\x.txt"},
      {"del c:\\work\\closed\\x.txt", "File not found"},
      {"md c:\\work\\closed\\sub", "Unable to create directory"},
      {"lha a /x c:\\t c:\\work\\closed\\*.*",
       "Path not found - C:\\WORK\\CLOSED\\*.*: archive not written"},
      {"lha l c:\\work\\closed\\t.lzh", "Path not found - c:\\work\\closed\\t.lzh"},
      {"lha e c:\\work\\closed\\t.lzh", "Path not found - c:\\work\\closed\\t.lzh"},
  };
  const testing::DeniedPlace closed(C("work/closed"));
  const testing::DeniedPlace locked(C("locked.txt"));
  for (const auto& [line, words] : cases) {
    Run("echo -- next --");
    Run(line);
    // What the line wrote: the screen after the mark written before it.
    const std::string screen = Screen();
    const std::size_t mark = screen.rfind("-- next --");
    ASSERT_NE(mark, std::string::npos) << line << "\n" << screen;
    const std::string shown = screen.substr(mark + 10);
    EXPECT_NE(shown.find(words), std::string::npos) << line << "\n" << shown;
    EXPECT_EQ(shown.find(home_.string()), std::string::npos) << line << "\n" << shown;
    EXPECT_EQ(shown.find("/"), std::string::npos) << line << "\n" << shown;
  }
}

// The permission bits kept in the Unix mode header are the ones the Unix LZH tools give back.
TEST_F(ArchiverMachine, PermissionBitsReachThePeers) {
  const std::pair<const char*, fs::perms> files[] = {{"tool.sh", static_cast<fs::perms>(0755)},
                                                     {"frozen.txt", static_cast<fs::perms>(0444)},
                                                     {"secret.txt", static_cast<fs::perms>(0600)}};
  for (const auto& [name, mode] : files) {
    Write(C(std::string("data/") + name), name);
    fs::permissions(C(std::string("data/") + name), mode);
  }
  REQUIRE_PEER("lhasa");
  REQUIRE_PEER("bsdtar");
  Run("lha a /x MODES c:\\data\\*.*");
  const std::string a = "'" + C("MODES.LZH").string() + "'";
  for (const char* tool : {"lhasa", "bsdtar"}) {
    const fs::path into = home_ / "peer";
    fs::create_directories(into);
    const std::string extract = std::string(tool) == "lhasa" ? "lhasa x " : "bsdtar xpf ";
    const Captured run = Capture("cd '" + into.string() + "' && " + extract + a);
    EXPECT_TRUE(run.ok) << extract << "\n" << run.output;
    for (const auto& [name, mode] : files)
      EXPECT_EQ(fs::status(into / "data" / name).permissions(), mode) << tool << " " << name;
    fs::permissions(into, fs::perms::owner_all, fs::perm_options::add);
    for (const auto& [name, mode] : files)
      fs::permissions(into / "data" / name, fs::perms::owner_write, fs::perm_options::add);
    fs::remove_all(into);
  }
}

}  // namespace
}  // namespace platform::programs

namespace platform::programs {
namespace {

// The links of a source folder, of every kind: into the drive, out of it (`outside`, away from
// the machine's own folder, whose places a drive never shows), to nowhere, to a folder inside
// and one outside, and one of a name that only the host holds.
struct LinkTree {
  std::vector<std::pair<std::string, std::string>> links;  // name under data, target
};

LinkTree MakeLinkTree(const fs::path& data, const fs::path& outside) {
  testing::WriteHostFile(data / "plain.txt", "plain", 1766300000);
  testing::WriteHostFile(data / "sub" / "in.txt", "in", 1766300000);
  testing::WriteHostFile(outside / "secret.txt", "kept outside the drive", 1766300000);
  LinkTree tree;
  tree.links = {{"inside", "plain.txt"},         {"out", (outside / "secret.txt").string()},
                {"dangling", "nowhere/at/all"},  {"folder", "sub"},
                {"outfolder", outside.string()}, {"sub/up", "../plain.txt"},
                {"odd:name", "plain.txt"}};  // a name no DOS path holds
  for (const auto& [name, target] : tree.links) fs::create_symlink(target, data / name);
  return tree;
}

std::int64_t LinkTime(const fs::path& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0 ? info.st_mtime : -1;
}

// A link is archived as its text, never read through, and lha e makes the same link, of the
// same time; the Unix LZH tools read it as the same link too.
TEST_F(ArchiverMachine, LinksAreArchivedAsTheirTextAndComeBackAsTheSameLinks) {
  const testing::TempFolder outside("outside");
  const LinkTree tree = MakeLinkTree(C("data"), outside.path());
  EXPECT_EQ(Run("lha a /x LINKS c:\\data\\*.*"), shell::exitcode::kDone) << Screen();
  EXPECT_EQ(Read(C("LINKS.LZH")).find("kept outside the drive"), std::string::npos);
  fs::create_directories(C("work"));
  Run("cd \\work");
  EXPECT_EQ(Run("lha e /x \\LINKS"), shell::exitcode::kDone) << Screen();
  for (const auto& [name, target] : tree.links) {
    const fs::path made = C("work/data/" + name);
    ASSERT_TRUE(fs::is_symlink(made)) << name << "\n" << Screen();
    EXPECT_EQ(fs::read_symlink(made), target) << name;
    EXPECT_EQ(LinkTime(made), LinkTime(C("data/" + name))) << name;
  }
  EXPECT_EQ(Read(C("work/data/sub/in.txt")), "in");
  EXPECT_EQ(Read(outside.path() / "secret.txt"), "kept outside the drive");

  REQUIRE_PEER("bsdtar");
  REQUIRE_PEER("lhasa");
  const std::string a = "'" + C("LINKS.LZH").string() + "'";
  for (const char* extract : {"bsdtar xf ", "lhasa x "}) {
    const fs::path into = home_ / "peer";
    fs::create_directories(into);
    const Captured run = Capture("cd '" + into.string() + "' && " + extract + a);
    EXPECT_TRUE(run.ok) << extract << "\n" << run.output;
    for (const auto& [name, target] : tree.links)
      EXPECT_EQ(fs::read_symlink(into / "data" / name), target) << extract << name;
    fs::remove_all(into);
  }
}

// lha l lists each link as a file of its text's length with nothing packed, under an 8.3 name
// of its own, and lha e of that name makes that link alone, whether the listing kept of the
// archive finds it or a walk of the headers does (the archive's time changed since).
TEST_F(ArchiverMachine, ALinkIsListedAndExtractsAloneByItsName) {
  const testing::TempFolder outside("outside");
  const LinkTree tree = MakeLinkTree(C("data"), outside.path());
  Run("lha a /x LINKS c:\\data\\*.*");
  Run("lha l LINKS > dir.lst");
  const std::string listing = Read(C("dir.lst"));
  std::map<std::string, std::string> names;  // the path shown, its 8.3 name
  for (const auto& [name, path] : Listed(listing)) names[path] = name;
  fs::create_directories(C("work"));
  Run("cd \\work");
  std::int64_t touched = 1766300000;
  for (const bool walked : {false, true}) {
    for (const auto& [link, target] : tree.links) {
      SCOPED_TRACE(link + (walked ? ", walked" : ", kept"));
      std::string shown = "data\\" + link;
      std::replace(shown.begin(), shown.end(), '/', '\\');
      ASSERT_TRUE(names.count(shown)) << listing;
      char row[64];
      std::snprintf(row, sizeof row, "+ %s %10zu %9d   0.0%% ", names[shown].c_str(), target.size(),
                    0);
      EXPECT_NE(listing.find(row), std::string::npos) << row << "\n" << listing;
      if (walked) Write(C("LINKS.LZH"), Read(C("LINKS.LZH")), ++touched);
      EXPECT_EQ(Run("lha e /x \\LINKS " + names[shown]), shell::exitcode::kDone) << Screen();
      const fs::path made = C("work/data/" + link);
      ASSERT_TRUE(fs::is_symlink(made)) << Screen();
      EXPECT_EQ(fs::read_symlink(made), target);
      std::size_t others = 0;  // anything made but folders
      for (const auto& entry : fs::recursive_directory_iterator(C("work")))
        others += entry.is_symlink() || !entry.is_directory();
      EXPECT_EQ(others, 1u) << "only the named link is made";
      fs::remove_all(C("work/data"));
    }
  }
}

// A FAT diskette keeps no links: each is named, counted in the exit code, and the files beside
// it are extracted.
TEST_F(ArchiverMachine, ALinkOntoADisketteIsNamedAndCounted) {
  const testing::TempFolder outside("outside");
  MakeLinkTree(C("data"), outside.path());
  Run("lha a /x LINKS c:\\data\\*.*");
  Box().Create("MONDAY", diskette::DisketteType::k1440K);
  Box().Insert("MONDAY");
  Run("a:");
  EXPECT_EQ(Run("lha e /x c:\\LINKS"), shell::exitcode::Counted(7)) << Screen();
  EXPECT_NE(Screen().find("data\\inside: a link, which drive A: cannot hold, not extracted"),
            std::string::npos)
      << Screen();
  EXPECT_TRUE(Diskette("MONDAY").Exists("DATA\\PLAIN.TXT"));
  EXPECT_TRUE(Diskette("MONDAY").Exists("DATA\\SUB\\IN.TXT"));
}

// A file member after a link of its name replaces the link when the user says so; it is never
// written through it.
TEST_F(ArchiverMachine, AFileMemberAfterALinkOfItsNameReplacesTheLink) {
  const std::string archive = LinkMember("X.TXT", "../victim.txt") + Member({"X.TXT"}, "member") +
                              std::string(1, kEndOfArchive);
  Write(C("TWICE.LZH"), archive);
  Write(C("victim.txt"), "victim");
  fs::create_directories(C("work"));
  Run("cd \\work");
  Keys({"y"});
  Run("lha e /x \\TWICE");
  EXPECT_FALSE(fs::is_symlink(C("work/X.TXT"))) << Screen();
  EXPECT_EQ(Read(C("work/X.TXT")), "member");
  EXPECT_EQ(Read(C("victim.txt")), "victim");
}

}  // namespace
}  // namespace platform::programs

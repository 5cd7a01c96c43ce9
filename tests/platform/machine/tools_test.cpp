// SPDX-License-Identifier: MIT
// quelm-drive and quelm-dos as a script in a host shell uses them.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <set>
#include <sstream>

#include "tests/platform/diskette/diskette_files.h"
#include "tests/platform/diskette/peer_tools.h"
#include "tests/support/host_files.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

struct ToolRun {
  int status = -1;
  std::string output;  // standard output and standard error
};

class ToolsTest : public ::testing::Test {
 protected:
  // Runs a tool of the build on this test's machine, `input` on its standard input.
  ToolRun Run(const std::string& arguments, const std::string& input = "") {
    const fs::path input_file = temp_.path() / "stdin.txt";
    testing::WriteHostFile(input_file, input);
    const std::string command = "QUELM_DISKETTES=" + store_ + " QUELM_HOME='" + home().string() +
                                "' QUELM_CLOCK=2026-12-21T10:00:00 " + arguments + " < '" +
                                input_file.string() + "' 2>&1";
    ToolRun outcome;
    FILE* pipe = popen(command.c_str(), "r");
    char buffer[4096];
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
      outcome.output.append(buffer, got);
    const int status = pclose(pipe);
    outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return outcome;
  }
  fs::path home() const { return temp_.path() / home_name_; }
  testing::DisketteFiles Diskette(std::string_view label) const {
    return {diskette::DisketteBox(home() / "A", testing::TestStore()), label};
  }

  testing::TempFolder temp_;
  std::string home_name_ = "home";
  std::string store_ = testing::TestStoreName();
  const std::string drive_ = QUELM_DRIVE_BINARY;
  const std::string dos_ = QUELM_DOS_BINARY;
};

// A diskette image whose root holds a file that starts in a free cluster: list names the damage.
TEST_F(ToolsTest, DriveToolListNamesADisketteWhoseChainsAreDamaged) {
  if (testing::TestStore() != diskette::BoxStore::kImages)
    GTEST_SKIP() << "a diskette kept as a host folder has no chains";
  ASSERT_EQ(Run(drive_ + " new EXTRA 720K").status, 0);
  EXPECT_NE(Run(drive_ + " list").output.find("  EXTRA        720K\n"), std::string::npos);
  fs::path image;
  for (const auto& file : fs::directory_iterator(home() / "A"))
    if (file.path().stem() == "EXTRA") image = file.path();
  ASSERT_FALSE(image.empty());
  std::string bytes = testing::ReadHostFile(image);
  std::string entry = "BAD     TXT";
  entry.resize(32, '\0');
  entry[11] = 0x20;
  entry[26] = 5;                      // cluster 5, which is free
  entry[28] = 100;                    // bytes
  bytes.replace(7 * 512, 32, entry);  // the root of a 720 KB diskette
  testing::WriteHostFile(image, bytes);
  const ToolRun list = Run(drive_ + " list");
  EXPECT_NE(list.output.find("  EXTRA        720K, damaged (a chain starts"), std::string::npos)
      << list.output;
  EXPECT_NE(list.output.find("  MONDAY       1.44M\n"), std::string::npos) << list.output;
}

TEST_F(ToolsTest, DriveToolSwapsDiskettesAndReportsFailures) {
  EXPECT_EQ(Run(drive_ + " new EXTRA 720K").status, 0);
  EXPECT_EQ(Run(drive_ + " A: insert extra").status, 0);
  EXPECT_EQ(Run(drive_ + " label SPARE").status, 0);
  const ToolRun list = Run(drive_ + " list");
  EXPECT_EQ(list.status, 0);
  EXPECT_NE(list.output.find("* SPARE        720K  (in the drive)"), std::string::npos)
      << list.output;
  EXPECT_NE(list.output.find("  MONDAY       1.44M"), std::string::npos);
  EXPECT_EQ(Run(drive_ + " eject").status, 0);
  EXPECT_NE(Run(drive_ + " list").output.find("No diskette in the drive"), std::string::npos);

  const std::pair<const char*, const char*> failures[] = {
      {" insert NOSUCH", "no diskette labelled NOSUCH"}, {" new MONDAY 1.44M", "already holds"},
      {" new ODD 5M", "unknown diskette type"},          {" b: list", "no drive B:"},
      {" frobnicate", "Try 'quelm-drive --help'"},
  };
  for (const auto& [arguments, message] : failures) {
    const ToolRun outcome = Run(drive_ + arguments);
    EXPECT_NE(outcome.status, 0) << arguments;
    EXPECT_NE(outcome.output.find(message), std::string::npos)
        << arguments << ": " << outcome.output;
  }
}

TEST_F(ToolsTest, DriveToolNamesTheFieldOfADamagedDisketteIni) {
  store_ = "folders";
  EXPECT_EQ(Run(drive_ + " insert MONDAY").status, 0);
  testing::WriteHostFile(home() / "A" / "MONDAY" / "diskette.ini", "type=1.44M\nserial=x1\n");
  for (const char* arguments : {" label SPARE", " list"}) {
    const ToolRun outcome = Run(drive_ + arguments);
    EXPECT_NE(outcome.output.find("diskette.ini: field serial: 'x1' is not a number"),
              std::string::npos)
        << arguments << ": " << outcome.output;
    EXPECT_EQ(outcome.output.find("stoul"), std::string::npos);
  }
}

TEST_F(ToolsTest, DriveToolRebuildsANewMachinesBoxFromTheOldImagesAndChecksIt) {
  if (store_ != "images") GTEST_SKIP() << "a box of folders takes no images";
  ASSERT_EQ(Run(drive_ + " insert MONDAY").status, 0);
  testing::WriteHostFile(home() / "C" / "QUELMARC.DAT", "a:,ASK\r\nc:\\,NOIS\r\n");
  ASSERT_EQ(Run(dos_ + " /C 'lha a c:\\nois1223 c:\\quelmarc.dat'").status, 0);
  ASSERT_EQ(Run(dos_ + " /C 'copy c:\\nois1223.lzh a:'").status, 0);
  for (const char* label : {"MONDAY", "TUESDAY"})
    ASSERT_EQ(Run(drive_ + " export " + label + " " + (temp_.path() / label).string()).status, 0);

  home_name_ = "new";
  const std::string images =
      " " + (temp_.path() / "MONDAY").string() + " " + (temp_.path() / "TUESDAY").string();
  const ToolRun imported = Run(drive_ + " import" + images);
  EXPECT_EQ(imported.status, 0) << imported.output;
  const ToolRun again = Run(drive_ + " import" + images);  // MONDAY holds a file now
  EXPECT_NE(again.output.find("labelled MONDAY with files on it"), std::string::npos)
      << again.output;
  EXPECT_EQ(
      Run(drive_ + " import " + (temp_.path() / "MONDAY").string() + " --as OLDMONDAY").status, 0);
  const ToolRun catalogue = Run(drive_ + " catalogue");
  EXPECT_EQ(catalogue.status, 0);
  EXPECT_NE(catalogue.output.find("NOIS1223.LZH backup NOIS1223, whole"), std::string::npos)
      << catalogue.output;
  EXPECT_NE(catalogue.output.find("OLDMONDAY    1.44M"), std::string::npos) << catalogue.output;

  const ToolRun check = Run(drive_ + " check");
  EXPECT_EQ(check.status, 0) << check.output;
  EXPECT_EQ(check.output, "NOIS1223: good, 1 member\n");
  EXPECT_EQ(Run(drive_ + " check NOIS0101").status, 1);
  const fs::path joined = temp_.path() / "joined.lzh";
  EXPECT_EQ(Run(drive_ + " join NOIS1223 " + joined.string()).status, 0);
  EXPECT_EQ(testing::ReadHostFile(joined),
            testing::ReadHostFile(home() / ".." / "home" / "C" / "NOIS1223.LZH"));

  const ToolRun removed = Run(drive_ + " remove OLDMONDAY");
  EXPECT_EQ(removed.status, 0);
  EXPECT_NE(removed.output.find("OLDMONDAY is out of the box"), std::string::npos);
  EXPECT_EQ(Run(drive_ + " rename TUESDAY SPARE").status, 0);
  EXPECT_NE(Run(drive_ + " list").output.find("SPARE"), std::string::npos);
}

// An image whose boot sector is refused at import is refused with the field and what it holds.
TEST_F(ToolsTest, DriveToolNamesTheBootSectorFieldItRefuses) {
  if (store_ != "images") GTEST_SKIP() << "a box of folders takes no images";
  const fs::path sound = temp_.path() / "sound.img";
  ASSERT_EQ(Run(drive_ + " export MONDAY " + sound.string()).status, 0);
  struct Case {
    std::size_t at;
    std::string bytes;
    std::string words;
  };
  const Case cases[] = {
      {0x10, "\x03", "3 FATs"},
      {0x0B, std::string("\x00\x04", 2), "sector size 1024"},
      {0x0D, "\x03", "3 sectors per cluster"},
      {0x11, std::string("\x0F\x00", 2), "15 root directory entries"},
      {0x15, std::string(1, '\0'), "media descriptor 0x00"},
      {0x13, std::string("\x40\x0B", 2), "2880 sectors in all, the image holds 1440"},
  };
  for (const Case& one : cases) {
    std::string bytes = testing::ReadHostFile(sound);
    bytes.replace(one.at, one.bytes.size(), one.bytes);
    if (one.at == 0x13) bytes.resize(1440 * 512);
    const fs::path image = temp_.path() / "BROKEN.img";
    testing::WriteHostFile(image, bytes);
    const ToolRun imported = Run(drive_ + " import " + image.string());
    EXPECT_EQ(imported.status, 1) << one.words;
    EXPECT_NE(imported.output.find("is no diskette image: Bad boot sector: " + one.words + "\n"),
              std::string::npos)
        << imported.output;
  }
}

// A copy of an image beside it holds the same label: list tells the two by their files, a
// label cannot choose between them, and a file's name can.
TEST_F(ToolsTest, DriveToolTellsImagesOfOneLabelByTheirFiles) {
  if (store_ != "images") GTEST_SKIP() << "a box of folders keeps no images to copy";
  ASSERT_EQ(Run(drive_ + " list").status, 0);  // the box is made
  fs::copy_file(home() / "A" / "MONDAY.img", home() / "A" / "AMONDAY.img");
  const ToolRun list = Run(drive_ + " list");
  for (const char* file : {"AMONDAY.img", "MONDAY.img"})
    EXPECT_NE(list.output.find("  MONDAY       1.44M  (file " + std::string(file) +
                               ", its label shared)\n"),
              std::string::npos)
        << list.output;
  for (const char* arguments : {" insert monday", " rename MONDAY OTHER", " remove MONDAY"}) {
    const ToolRun refused = Run(drive_ + arguments);
    EXPECT_EQ(refused.status, 1) << arguments;
    EXPECT_NE(refused.output.find("2 diskettes of the box are labelled MONDAY, AMONDAY.img and "
                                  "MONDAY.img: name one by its file"),
              std::string::npos)
        << arguments << ": " << refused.output;
  }
  EXPECT_EQ(Run(drive_ + " insert amonday.img").status, 0);
  EXPECT_EQ(Run(drive_ + " rename AMONDAY.img OLDMONDAY").status, 0);
  const ToolRun after = Run(drive_ + " list");
  EXPECT_NE(after.output.find("* OLDMONDAY    1.44M  (in the drive)\n"), std::string::npos)
      << after.output;
  EXPECT_NE(after.output.find("  MONDAY       1.44M\n"), std::string::npos) << after.output;
}

// Twenty new diskettes of one label at once: one is made, the others are refused in words, and
// nothing half-made or temporary is left in the box.
TEST_F(ToolsTest, DriveToolMakesOneOfTwentyNewDiskettesOfOneLabelAtOnce) {
  ASSERT_EQ(Run(drive_ + " list").status, 0);  // the box is made
  const std::set<fs::path> before(fs::directory_iterator(home() / "A"), {});
  const ToolRun news =
      Run("sh -c 'for i in $(seq 20); do \"$0\" new SAME 1.44M & done; wait' " + drive_);
  std::istringstream lines(news.output);
  int refused = 0;
  for (std::string line; std::getline(lines, line); ++refused) {
    EXPECT_EQ(line, "quelm-drive: the box already holds a diskette labelled SAME");
  }
  EXPECT_EQ(refused, 19) << news.output;
  const ToolRun list = Run(drive_ + " list");
  EXPECT_EQ(list.output.find("SAME"), list.output.rfind("SAME")) << list.output;
  EXPECT_NE(list.output.find("  SAME         1.44M\n"), std::string::npos) << list.output;
  std::set<fs::path> after(fs::directory_iterator(home() / "A"), {});
  for (const fs::path& entry : before) after.erase(entry);
  ASSERT_EQ(after.size(), 1u);
  EXPECT_EQ(after.begin()->stem(), "SAME");
}

// Export writes a copy outside the box, never over one of its images nor beside them.
TEST_F(ToolsTest, DriveToolNeverExportsOverTheBox) {
  if (store_ != "images") GTEST_SKIP() << "a box of folders exports no images";
  ASSERT_EQ(Run(drive_ + " list").status, 0);  // the box is made
  const fs::path box = home() / "A";
  const std::string tuesday = testing::ReadHostFile(box / "TUESDAY.img");
  fs::create_hard_link(box / "TUESDAY.img", temp_.path() / "linked.img");
  const std::pair<fs::path, const char*> cases[] = {
      {box / "MONDAY.img", "is diskette MONDAY of the box"},
      {box / "TUESDAY.img", "is diskette TUESDAY of the box"},
      {temp_.path() / "linked.img", "is diskette TUESDAY of the box"},
      {box / ".." / "A" / "COPY.img", "is in the box's folder"},
  };
  for (const auto& [target, words] : cases) {
    const ToolRun exported = Run(drive_ + " export MONDAY '" + target.string() + "'");
    EXPECT_EQ(exported.status, 1) << target;
    EXPECT_NE(exported.output.find(words), std::string::npos) << exported.output;
  }
  EXPECT_EQ(testing::ReadHostFile(box / "TUESDAY.img"), tuesday);
  EXPECT_FALSE(fs::exists(box / "COPY.img"));
  EXPECT_EQ(Run(drive_ + " export MONDAY '" + (temp_.path() / "out.img").string() + "'").status, 0);
  EXPECT_EQ(testing::ReadHostFile(temp_.path() / "out.img"),
            testing::ReadHostFile(box / "MONDAY.img"));
}

// An image of an older box whose label holds a host label's UTF-8 bytes is relabelled with '_'
// in their place, and said: fsck.fat takes it then, and the new label finds it.
TEST_F(ToolsTest, DriveToolMendsAnOldImagesLabel) {
  if (store_ != "images") GTEST_SKIP() << "a box of folders mends its labels as it converts";
  REQUIRE_PEER("fsck.fat");
  ASSERT_EQ(Run(drive_ + " new CAFE 720K").status, 0);
  const fs::path image = home() / "A" / "CAFE.img";
  std::string bytes = testing::ReadHostFile(image);
  const std::string old_label = "CAF\xC3\xA9      ";
  for (std::size_t at : {std::size_t{0x2B}, std::size_t{7 * 512}}) {  // boot sector, root entry
    ASSERT_EQ(bytes.substr(at, 11), "CAFE       ") << at;
    bytes.replace(at, 11, old_label);
  }
  testing::WriteHostFile(image, bytes);
  const ToolRun list = Run(drive_ + " list");
  EXPECT_NE(list.output.find("quelm-drive: A label takes no such characters: 'CAF\xC3\xA9' of "
                             "CAFE.img is CAF_ now\n"),
            std::string::npos)
      << list.output;
  EXPECT_NE(list.output.find("  CAF_         720K\n"), std::string::npos) << list.output;
  EXPECT_EQ(Run(drive_ + " list").output.find("A label takes"), std::string::npos);
  const auto fsck = testing::RunPeer("fsck.fat -n '" + image.string() + "'");
  EXPECT_EQ(fsck.status, 0) << fsck.output;
  EXPECT_EQ(Run(drive_ + " insert caf_").status, 0);
}

TEST_F(ToolsTest, DosRunsOneLineOrAScriptOnPipes) {
  Run(drive_ + " insert MONDAY");
  testing::WriteHostFile(home() / "C" / "quelmarc.dat", "a:,ASK\r\n");
  const ToolRun copy = Run(dos_ + " /C copy c:\\quelmarc.dat a:");
  EXPECT_EQ(copy.status, 0);
  EXPECT_NE(copy.output.find("1 file(s) copied"), std::string::npos);
  EXPECT_TRUE(Diskette("MONDAY").Exists("QUELMARC.DAT"));

  const ToolRun session = Run(dos_, "a:\ndir\ndel *.*\ny\ndate\n12-24-26\ndate\n\nexit\n");
  EXPECT_EQ(session.status, 0);
  EXPECT_NE(session.output.find("A:\\>dir"), std::string::npos) << session.output;
  EXPECT_NE(session.output.find("QUELMARC DAT"), std::string::npos);
  EXPECT_NE(session.output.find("Are you sure (Y/N)?"), std::string::npos);
  EXPECT_NE(session.output.find("Current date is Thu 12-24-2026"), std::string::npos);
  EXPECT_FALSE(Diskette("MONDAY").Exists("QUELMARC.DAT"));

  const ToolRun ended = Run(dos_, "echo no exit\n");  // the end of the input ends it as well
  EXPECT_EQ(ended.status, 0);
  EXPECT_NE(ended.output.find("no exit"), std::string::npos);
}

TEST_F(ToolsTest, DosGivesTheStatusOfItsLine) {
  const std::pair<const char*, int> lines[] = {
      {" /C dir", 1},  // C: holds nothing yet: "File not found"
      {" /C del nothere.txt", 1},
      {" /C lha e nosuch.lzh", 202},
      {" /C nosuchprogram", 1},
      // The input ends at its question: given up, nothing formatted.
      {" /C format a:", 205},
  };
  for (const auto& [arguments, status] : lines)
    EXPECT_EQ(Run(dos_ + arguments).status, status) << arguments;
}

TEST_F(ToolsTest, DosRefusesABadSettingBeforeItStarts) {
  const ToolRun outcome = Run("QUELM_DRIVE_D=/no/such/folder " + dos_ + " /C dir");
  EXPECT_NE(outcome.status, 0);
  EXPECT_NE(outcome.output.find("QUELM_DRIVE_D"), std::string::npos);
}

}  // namespace
// Bytes below 32 (and 127) other than the line ends a listing is made of.
bool HasControls(const std::string& text) {
  for (unsigned char c : text)
    if ((c < 32 && c != '\r' && c != '\n') || c == 127) return true;
  return false;
}

TEST_F(ToolsTest, ControlCodesInNamesReachAPipeAsTheirGlyphs) {
  store_ = "folders";  // the label is planted in a diskette.ini
  const std::pair<std::string, std::string> names[] = {
      {"a\nb.txt", "a\u25D9b.txt"},
      {"x\x1b]0;PWNED\x07y.txt", "x\u2190]0;PWNED\u2022y.txt"},
      {"ok\x01\x7f.txt", "ok\u263A\u2302.txt"},
      {"T\tB\rC.TXT", "T\u25CBB\u266AC.TXT"},
  };
  for (const auto& [name, shown] : names) testing::WriteHostFile(home() / "C" / name, "");
  const ToolRun dir = Run(dos_ + " /C dir");
  ASSERT_EQ(dir.status, 0) << dir.output;
  EXPECT_FALSE(HasControls(dir.output)) << dir.output;
  // One line a file, its columns in place: the alias, the size, then the long name.
  int file_lines = 0;
  std::istringstream lines(dir.output);
  for (std::string line; std::getline(lines, line);) {
    ASSERT_TRUE(line.empty() || line.back() == '\r') << "a line end of a name: " << line;
    if (line.size() < 40 || line.substr(20, 2) != " 0") continue;
    ++file_lines;
    bool known = false;
    for (const auto& [name, shown] : names) known |= line.substr(38) == "  " + shown + "\r";
    EXPECT_TRUE(known) << line;
  }
  EXPECT_EQ(file_lines, 4) << dir.output;

  const ToolRun add = Run(dos_ + " /C 'lha a /x t.lzh *.*'");
  EXPECT_FALSE(HasControls(add.output)) << add.output;
  // lha a stores such a name as it is and shows it as glyphs.
  EXPECT_NE(add.output.find("a\u25D9b.txt\r\n"), std::string::npos) << add.output;
  const ToolRun listing = Run(dos_ + " /C lha l t.lzh");
  EXPECT_FALSE(HasControls(listing.output)) << listing.output;
  int members = 0;
  std::istringstream listed(listing.output);
  for (std::string line; std::getline(listed, line);) {
    if (line.rfind("+ ", 0) != 0) continue;
    ++members;
  }
  EXPECT_EQ(members, 4) << listing.output;

  EXPECT_EQ(Run(drive_ + " list").status, 0);  // the box is made
  testing::WriteHostFile(home() / "A" / "MONDAY" / "diskette.ini",
                         "type=1.44M\nlabel=MON\x1b]0;X\x07\nserial=1\n");
  const ToolRun list = Run(drive_ + " list");
  EXPECT_FALSE(HasControls(list.output)) << list.output;
  EXPECT_NE(list.output.find("  MON\u2190]0;X\u2022    1.44M\n"), std::string::npos) << list.output;
  ASSERT_EQ(Run(drive_ + " insert \"$(printf 'MON\\033]0;X\\007')\"").status, 0);
  const ToolRun labelled = Run(dos_ + " /C dir a:");
  EXPECT_FALSE(HasControls(labelled.output)) << labelled.output;
  EXPECT_NE(labelled.output.find(" is MON\u2190]0;X\u2022\r\n"), std::string::npos)
      << labelled.output;
  const ToolRun refused = Run(drive_ + " new \"$(printf 'A\\033B')\" 720K");
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.output.find("'A\u2190B'"), std::string::npos) << refused.output;
}

}  // namespace platform

// SPDX-License-Identifier: MIT
// Backups whose tools did not do all they were asked: the end of the backup says so, the
// tool's screen is held for its lines to be read, and nothing is called complete that is not.
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

#include "app/replay/key_script.h"
#include "app/replay/replay_run.h"
#include "platform/diskette/diskette_box.h"
#include "platform/replay/headless_console.h"
#include "tests/backup/backup_fixture.h"
#include "tests/support/denied_place.h"

namespace backuptest {
namespace {

using std::string;
using std::vector;

class Outcome : public BackupReplay {
 protected:
  // A file no one can read, root included: a socket, which does not open as a file.
  void UnreadableOnC(const string& path) const {
    const fs::path file = home / "C" / path;
    fs::create_directories(file.parent_path());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ASSERT_LT(file.string().size(), sizeof address.sun_path);
    std::strcpy(address.sun_path, file.c_str());
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::close(fd);
  }
  // The names in an archive of drive A:'s diskette MONDAY, read back by 7z.
  vector<string> Members(const string& archive) {
    vector<string> names;
    for (const auto& [name, file] : ReadBack("7z x -y", "MONDAY", archive)) names.push_back(name);
    return names;
  }
};

// Two files of one archive: the archiver's count of them, not one for the archive.
TEST_F(Outcome, FilesTheArchiverCannotReadAreCountedAndItsScreenHeld) {
  WriteOnC("data/a.txt", "a\r\n");
  UnreadableOnC("data/locked.txt");
  UnreadableOnC("data/shut.txt");
  WriteOnC("more/b.txt", "b\r\n");
  WriteControlFile("a:,ASK\r\nc:\\data\\*.*,DATA\r\nc:\\more\\*.*,MORE\r\n");
  ASSERT_EQ(Run(kBackupAll + "{snap tool} x " + kMondayKept + "{snap end} Enter Esc"), 0)
      << errors.str();
  EXPECT_TRUE(Shows("tool", "locked.txt is a FIFO, socket or device: not archived"));
  EXPECT_TRUE(Shows("tool", "shut.txt is a FIFO, socket or device: not archived"));
  EXPECT_TRUE(Shows("tool", "Press any key to continue"));
  EXPECT_EQ(Cells("end.txt", 11, 31, 17), U"Backup incomplete");
  EXPECT_TRUE(Shows("end", "2 files not archived"));
  EXPECT_EQ(Count("tone 440 2"), 1) << "the first diskette's question only: no completion tune";
  EXPECT_EQ(Members("DATA1221.LZH"), vector<string>{"data/a.txt"});
  EXPECT_EQ(Members("MORE1221.LZH"), vector<string>{"more/b.txt"});
}

// A sub-folder the archiver cannot read costs only its own files: the archive holds the rest,
// and the backup ends incomplete with the folder counted.
TEST_F(Outcome, AnUnreadableSubFolderCostsOnlyItsOwnFiles) {
  WriteOnC("data/a.txt", "a\r\n");
  WriteOnC("data/closed/x.txt", "x\r\n");
  WriteOnC("data/open/y.txt", "y\r\n");
  WriteControlFile("a:,ASK\r\nc:\\data\\*.*,DATA\r\n");
  {
    const platform::testing::DeniedPlace closed(home / "C" / "data" / "closed");
    ASSERT_EQ(Run(kBackupAll + "{snap tool} x " + kMondayKept + "{snap end} Enter Esc"), 0)
        << errors.str();
  }
  EXPECT_TRUE(Shows("tool", "data\\closed is a folder that cannot be read: not archived"));
  EXPECT_EQ(Cells("end.txt", 11, 31, 17), U"Backup incomplete");
  EXPECT_TRUE(Shows("end", "1 file not archived"));
  EXPECT_EQ(Members("DATA1221.LZH"), (vector<string>{"data/a.txt", "data/open/y.txt"}));
}

// A backup whose only archive was not made ends aborted with the reason and the source.
TEST_F(Outcome, ABackupWithoutAnyArchiveEndsWithTheReason) {
  struct Case {
    string spec;
    string keys;  // what the archiver's screen takes
    string reason;
  };
  UnreadableOnC("shut/only.txt");
  const Case cases[] = {{"c:\\shut\\*.*", "{snap tool} x ", "No file could be read"},
                        {"c:\\gone\\*.*", "", "Directory not found"}};
  for (const Case& one : cases) {
    WriteControlFile("a:,ASK\r\n" + one.spec + ",ONLY\r\n");
    ASSERT_EQ(Run(kBackupAll + one.keys + kMondayKept + "{snap end} Enter Esc"), 0) << errors.str();
    EXPECT_EQ(Cells("end.txt", 11, 32, 16), U"Aborted backup..") << one.spec;
    EXPECT_TRUE(Shows("end", one.reason)) << one.spec << Slurp(out() / "end.txt");
    EXPECT_TRUE(Shows("end", one.spec)) << one.spec;
  }
}

// A backup of the root of C: holds the work directory, where the earlier archives of the same
// backup lie: the archiver is told to leave it out; other sources keep the command line.
TEST_F(Outcome, TheWorkDirectoryIsNeverArchived) {
  WriteOnC("data/a.txt", "a\r\n");
  WriteControlFile("a:,ASK\r\nc:\\data\\*.*,DATA\r\nc:\\*.*,ROOT\r\n");
  ASSERT_EQ(Run(kBackupAll + kMondayKept + "{snap end} Enter Esc"), 0) << errors.str();
  EXPECT_EQ(Archivers(), (vector<string>{"lha a /x DATA1221 c:\\data\\*.*",
                                         "lha a /x /s:c:\\tmp$$$ ROOT1221 c:\\*.*"}));
  EXPECT_EQ(Cells("end.txt", 11, 32, 16), U"Backup complete ");
  EXPECT_EQ(Members("ROOT1221.LZH"), (vector<string>{"data/a.txt", "quelmarc.dat"}));
}

class SlicedOutcome : public BackupReplay {
 protected:
  SlicedOutcome() {
    WriteOnC("big/one.bin", Noise(900000, 2));
    WriteOnC("small/a.txt", "small\r\n");
    WriteControlFile("a:,ASK\r\nc:\\big\\*.*,BIG\r\nc:\\small\\*.*,SMAL\r\n");
  }
};

// Esc at the slice tool's own question for the next diskette: the archive is not whole on the
// diskettes, and the backup says which one.
TEST_F(SlicedOutcome, SliceGivenUpEndsTheBackupAbortedWithTheArchiveNamed) {
  ASSERT_EQ(Run(kBackupAll + "{insert A MONDAY} y Down Down Enter Enter n " +
                "{insert A WEDNESDAY} n Enter {insert A MONDAY} Space {snap prompt} Esc " +
                "{snap tool} x {snap end} Enter Esc"),
            0)
      << errors.str();
  EXPECT_TRUE(Shows("prompt", "Insert the next diskette for BIG-1221.L02 in drive A:"));
  EXPECT_TRUE(Shows("tool", "Slice abandoned: BIG-1221.LZH not sliced whole"));
  EXPECT_TRUE(Shows("tool", "Press any key to continue"));
  EXPECT_EQ(Cells("end.txt", 11, 32, 16), U"Aborted backup..");
  EXPECT_TRUE(Shows("end", "BIG-1221.LZH not written whole"));
  const vector<string> commands = Commands();
  EXPECT_EQ(std::count_if(commands.begin(), commands.end(),
                          [](const string& c) { return c.rfind("copy SMAL", 0) == 0; }),
            0);
  EXPECT_FALSE(Diskette("MONDAY").Exists("SMAL1221.LZH"))
      << "nothing is written after the archive that is not whole";
}

// C: is a 360 KB diskette: the small archive is built, the large one fills the disk.
TEST_F(Outcome, CFullWhileBuildingNamesTheCauseAndTheBackupIsIncomplete) {
  fs::create_directories(home / "D" / "small");
  fs::create_directories(home / "D" / "big");
  environment["QUELM_DRIVE_D"] = (home / "D").string();
  platform::MachineSettings settings = Settings();
  settings.drives['C'] = {platform::DriveSetting::Kind::kBox, home / "CBOX"};
  std::ofstream(home / "D" / "small" / "a.txt") << "small\r\n";
  std::ofstream(home / "D" / "big" / "big.bin", std::ios::binary) << Noise(500000, 4);
  std::ofstream(home / "D" / "quelmarc.dat")
      << "a:,ASK\r\nd:\\small\\*.*,SMAL\r\nd:\\big\\*.*,BIGG\r\n";
  {
    platform::HeadlessConsole console;
    platform::Machine machine(settings, console);
    machine.Box('C')->Create("CDISK", platform::diskette::DisketteType::k360K);
    machine.Box('C')->Insert("CDISK");
    ASSERT_EQ(machine.RunInterpreterLine("copy d:\\quelmarc.dat c:\\ > nul"), 0);
  }
  const int status = app::replay::RunReplay(
      settings,
      app::replay::ParseKeyScript(kBackupAll + "{snap tool} x " + kMondayKept +
                                  "{snap skipped} x {snap end} Enter Esc"),
      out(), errors);
  ASSERT_EQ(status, 0) << errors.str();
  EXPECT_TRUE(Shows("tool", "Press any key to continue"));
  EXPECT_EQ(Cells("skipped.txt", 11, 21, 38), U"BIGG1221.LZH skipped, nothing to write");
  EXPECT_TRUE(Shows("skipped", "Disk full on drive C:"));
  EXPECT_EQ(Cells("end.txt", 11, 31, 17), U"Backup incomplete");
  EXPECT_TRUE(Shows("end", "1 archive skipped"));
  EXPECT_EQ(Files("MONDAY"), (vector<string>{"QUELMARC.DAT", "SMAL1221.LZH"}));
}

// C: is a box diskette, changed for another (the same control file, an empty work folder) once
// the archive was built, listed and the control file copied (the 16th to 19th look at C: after
// the data warning): the copy finds no archive to read, and the backup counts it skipped.
TEST_F(Outcome, AnArchiveThatCannotBeReadForItsCopyIsSkipped) {
  fs::create_directories(home / "D" / "data");
  environment["QUELM_DRIVE_D"] = (home / "D").string();
  platform::MachineSettings settings = Settings();
  settings.drives['C'] = {platform::DriveSetting::Kind::kBox, home / "CBOX"};
  std::ofstream(home / "D" / "data" / "a.txt") << "a\r\n";
  std::ofstream(home / "D" / "quelmarc.dat") << "a:,ASK\r\nd:\\data\\*.*,DATA\r\n";
  {
    platform::HeadlessConsole console;
    platform::Machine machine(settings, console);
    for (const char* label : {"CDISK", "COTHER"}) {
      machine.Box('C')->Create(label, platform::diskette::DisketteType::k1440K);
      machine.Box('C')->Insert(label);
      ASSERT_EQ(machine.RunInterpreterLine("copy d:\\quelmarc.dat c:\\ > nul"), 0);
    }
    // The work folder the program is in when it copies, with no archive in it.
    ASSERT_EQ(machine.RunInterpreterLine("md c:\\tmp$$$"), 0);
    machine.Box('C')->Insert("CDISK");
  }
  const int status = app::replay::RunReplay(
      settings,
      app::replay::ParseKeyScript(kBackupAll + "{insert A MONDAY} n {swap C COTHER 17} Enter " +
                                  "{snap skipped} x {snap end} Enter Esc"),
      out(), errors);
  ASSERT_EQ(status, 0) << errors.str() << Slurp(out() / "events.log");
  EXPECT_TRUE(Shows("skipped", "DATA1221.LZH skipped, nothing to write"));
  EXPECT_TRUE(Shows("skipped", "Archive could not be read"));
  EXPECT_EQ(Cells("end.txt", 11, 31, 17), U"Backup incomplete");
  EXPECT_TRUE(Shows("end", "1 archive skipped"));
  EXPECT_EQ(Files("MONDAY"), vector<string>{"QUELMARC.DAT"});
}

}  // namespace
}  // namespace backuptest

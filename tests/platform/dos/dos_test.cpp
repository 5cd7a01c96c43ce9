// SPDX-License-Identifier: MIT
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <thread>

#include "platform/dos/host_dos.h"
#include "platform/dos/open_inside.h"
#include "tests/platform/dos/folder_reads.h"
#include "tests/support/error_of.h"
#include "tests/support/host_files.h"

namespace platform::dos {
namespace {

namespace fs = std::filesystem;
using testing::ReadHostFile;
using testing::TempFolder;
using testing::WriteHostFile;
constexpr auto* ErrorOf = &testing::ErrorOf<DosError>;

const DateTime kNow{2026, 12, 21, 10, 30, 0};

class DosTest : public ::testing::Test {
 protected:
  DosTest() {
    fs::create_directories(c());
    fs::create_directories(d());
    std::map<char, std::unique_ptr<Drive>> drives;
    drives['C'] = MakeFolderDrive(c(), false);
    drives['D'] = MakeFolderDrive(d(), false);
    dos_ = MakeHostDos(std::move(drives), [] { return kNow; });
  }
  fs::path c() const { return temp_.path() / "C"; }
  fs::path d() const { return temp_.path() / "D"; }
  Dos& dos() { return *dos_; }

  std::string ReadAll(std::string_view path) {
    const Handle handle = dos().Open(path, Access::kRead);
    std::string text(1024, '\0');
    text.resize(dos().Read(handle, text));
    dos().Close(handle);
    return text;
  }
  void WriteAll(std::string_view path, std::string_view text) {
    const Handle handle = dos().Create(path);
    dos().Write(handle, text);
    dos().Close(handle);
  }
  FileOrigin OriginOfFile(std::string_view path) {
    const Handle handle = dos().Open(path, Access::kRead);
    FileOrigin origin = dos().OriginOf(handle);
    dos().Close(handle);
    return origin;
  }
  std::vector<std::string> Names(std::string_view pattern, std::uint8_t attributes = 0) {
    std::vector<std::string> names;
    for (const DirEntry& entry : dos().Find(pattern, attributes)) names.push_back(entry.name);
    return names;
  }

  TempFolder temp_;
  std::unique_ptr<Dos> dos_;
};

TEST_F(DosTest, PathsNeverLeaveTheirDrive) {
  WriteHostFile(temp_.path() / "etc" / "passwd", "secret");
  WriteHostFile(temp_.path() / "outside.txt", "secret");
  fs::create_directory_symlink(temp_.path() / "etc", c() / "linkdir");
  fs::create_symlink(temp_.path() / "outside.txt", c() / "link.txt");
  WriteHostFile(c() / "inner" / "ok.txt", "inside");
  fs::create_symlink(c() / "inner" / "ok.txt", c() / "good.txt");

  EXPECT_EQ(dos().FullPath("c:\\..\\..\\etc\\passwd"), "C:\\ETC\\PASSWD");
  EXPECT_EQ(ErrorOf([&] { ReadAll("c:\\..\\..\\etc\\passwd"); }), doserr::kPathNotFound);
  EXPECT_EQ(ErrorOf([&] { ReadAll("c:\\linkdir\\passwd"); }), doserr::kPathNotFound);
  // A link is a file of its own, never opened through, wherever it leads.
  EXPECT_EQ(ErrorOf([&] { ReadAll("c:\\link.txt"); }), doserr::kAccessDenied);
  EXPECT_EQ(ErrorOf([&] { dos().ChangeDirectory("c:\\linkdir"); }), doserr::kPathNotFound);
  EXPECT_EQ(ErrorOf([&] { ReadAll("c:\\good.txt"); }), doserr::kAccessDenied);
  const auto listed = Names("c:\\*.*", attr::kDirectory);
  EXPECT_EQ(std::count(listed.begin(), listed.end(), "LINKDIR"), 1);
  EXPECT_EQ(std::count(listed.begin(), listed.end(), "LINK.TXT"), 1);
  // Creating a file where a link leads out neither writes nor makes anything outside.
  fs::create_symlink(temp_.path() / "made-outside.txt", c() / "dangling.txt");
  EXPECT_EQ(ErrorOf([&] { WriteAll("c:\\link.txt", "x"); }), doserr::kAccessDenied);
  EXPECT_EQ(ErrorOf([&] { WriteAll("c:\\dangling.txt", "x"); }), doserr::kAccessDenied);
  EXPECT_EQ(ReadHostFile(temp_.path() / "outside.txt"), "secret");
  EXPECT_FALSE(fs::exists(temp_.path() / "made-outside.txt"));
  // Writing through ".." lands at the root of the drive, never above it.
  WriteAll("c:\\..\\..\\escape.txt", "x");
  EXPECT_TRUE(fs::exists(c() / "escape.txt"));
  EXPECT_FALSE(fs::exists(temp_.path() / "escape.txt"));
}

// A link shows as a file of its text's length, whatever it leads to; a link is made only where
// it replaces nothing, or a file or link it may replace.
TEST_F(DosTest, ALinkIsAFileOfItsTextAndReplacesOnlyWhatItMay) {
  WriteHostFile(c() / "real.txt", "real");
  fs::create_symlink("/nowhere/in/particular", c() / "away");
  fs::create_directory_symlink(c(), c() / "self");
  const std::pair<std::string, std::string> links[] = {{"c:\\away", "/nowhere/in/particular"},
                                                       {"c:\\self", c().string()}};
  for (const auto& [path, target] : links) {
    const auto entry = dos().Stat(path);
    ASSERT_TRUE(entry) << path;
    EXPECT_TRUE(entry->host_link) << path;
    EXPECT_EQ(entry->host_link_target, target);
    EXPECT_EQ(entry->size, target.size());
    EXPECT_EQ(entry->attributes & attr::kDirectory, 0) << path;
  }
  EXPECT_TRUE(dos().HoldsLinks("c:\\"));
  dos().MakeLink("c:\\made", "", "real.txt", 1000000000, false);
  EXPECT_EQ(fs::read_symlink(c() / "made"), "real.txt");
  struct stat made {};
  ASSERT_EQ(::lstat((c() / "made").c_str(), &made), 0);
  EXPECT_EQ(made.st_mtime, 1000000000);
  EXPECT_EQ(ErrorOf([&] { dos().MakeLink("c:\\made", "", "other", 0, false); }),
            doserr::kFileExists);
  dos().MakeLink("c:\\made", "", "other", 0, true);
  EXPECT_EQ(fs::read_symlink(c() / "made"), "other");
  dos().MakeLink("c:\\", "odd:name", "real.txt", 0, false);
  EXPECT_EQ(fs::read_symlink(c() / "odd:name"), "real.txt");
  WriteHostFile(c() / "frozen.txt", "frozen");
  fs::permissions(c() / "frozen.txt", fs::perms::owner_read);
  fs::create_directories(c() / "folder");
  for (const char* kept : {"c:\\frozen.txt", "c:\\folder"})
    EXPECT_EQ(ErrorOf([&] { dos().MakeLink(kept, "", "x", 0, true); }), doserr::kAccessDenied);
  EXPECT_EQ(ReadHostFile(c() / "frozen.txt"), "frozen");
  EXPECT_TRUE(fs::is_directory(fs::symlink_status(c() / "folder")));
}

TEST_F(DosTest, ALinkSwappedInAfterTheListingIsRefusedWhenUsed) {
  const fs::path outside = temp_.path() / "outside";
  WriteHostFile(outside / "file.txt", "outside's own");
  fs::create_directories(outside / "empty");
  WriteHostFile(c() / "sub" / "file.txt", "inside");
  fs::create_directories(c() / "sub" / "empty");
  WriteHostFile(c() / "x.txt", "x");
  WriteHostFile(c() / "real.txt", "real");
  fs::create_symlink("real.txt", c() / "relative.txt");
  fs::create_symlink(c() / "real.txt", c() / "absolute.txt");
  WriteHostFile(c() / "mover.txt", "mover");
  const FileOrigin mover = OriginOfFile("c:\\mover.txt");
  Names("c:\\*.*", attr::kDirectory);
  Names("c:\\sub\\*.*");
  // Swapped after the listing: the folders' indexes learn of it, and a lookup that raced
  // ahead of them is still refused when the host object is opened.
  fs::remove_all(c() / "sub");
  fs::create_directory_symlink(outside, c() / "sub");
  fs::remove(c() / "x.txt");
  fs::create_symlink(outside / "file.txt", c() / "x.txt");

  for (const char* path : {"c:\\sub\\file.txt", "c:\\x.txt"}) {
    EXPECT_NE(ErrorOf([&] { ReadAll(path); }), std::nullopt) << path;
    EXPECT_NE(ErrorOf([&] { WriteAll(path, "overwritten"); }), std::nullopt) << path;
    EXPECT_NE(ErrorOf([&] { dos().Open(path, Access::kReadWrite); }), std::nullopt) << path;
  }
  for (const fs::path& listed : {c() / "sub" / "file.txt", c() / "x.txt"}) {
    for (const int flags : {O_RDONLY, O_WRONLY | O_TRUNC, O_RDWR}) {
      errno = 0;
      EXPECT_EQ(OpenInside(c(), listed, flags, 0), -1) << listed;
      EXPECT_EQ(errno, EACCES) << listed;
    }
  }
  EXPECT_EQ(OpenInside(c(), c() / "sub" / "new.txt", O_WRONLY | O_CREAT, 0644), -1);
  EXPECT_EQ(InsideFolder(-1, c(), c() / "sub").fd(), -1);
  EXPECT_NE(ErrorOf([&] { WriteAll("c:\\sub\\new.txt", "made"); }), std::nullopt);
  const auto outside_time = fs::last_write_time(outside / "file.txt");
  const std::function<void()> changes[] = {
      [&] { dos().Delete("c:\\sub\\file.txt"); },
      [&] { dos().MakeDirectory("c:\\sub\\newdir"); },
      [&] { dos().RemoveDirectory("c:\\sub\\empty"); },
      [&] { dos().Rename("c:\\sub\\file.txt", "c:\\sub\\moved.txt"); },
      [&] { dos().Rename("c:\\real.txt", "c:\\sub\\stolen.txt"); },
      [&] { dos().RenameOriginToHostName(mover, "c:\\sub", "moved:too", false); },
  };
  for (std::size_t i = 0; i < std::size(changes); ++i)
    EXPECT_NE(ErrorOf(changes[i]), std::nullopt) << i;
  // A link's time is its own.
  dos().SetUnixTime("c:\\x.txt", 0);
  struct stat link {};
  ASSERT_EQ(::lstat((c() / "x.txt").c_str(), &link), 0);
  EXPECT_EQ(link.st_mtime, 0);
  EXPECT_EQ(ReadHostFile(outside / "file.txt"), "outside's own");
  EXPECT_EQ(fs::last_write_time(outside / "file.txt"), outside_time);
  EXPECT_TRUE(fs::is_directory(outside / "empty"));
  for (const char* made : {"new.txt", "newdir", "moved.txt", "stolen.txt", "moved:too"})
    EXPECT_FALSE(fs::exists(outside / made)) << made;
  EXPECT_TRUE(fs::exists(c() / "real.txt"));
  // Nor is a link that stays inside the drive, relative or absolute, read or written through.
  for (const char* path : {"c:\\relative.txt", "c:\\absolute.txt"}) {
    EXPECT_EQ(ErrorOf([&] { ReadAll(path); }), doserr::kAccessDenied) << path;
    EXPECT_EQ(ErrorOf([&] { WriteAll(path, "through the link"); }), doserr::kAccessDenied) << path;
  }
  EXPECT_EQ(ReadHostFile(c() / "real.txt"), "real");
}

TEST_F(DosTest, FilesAreNamedByTheirExactHostNameWhereNoDosPathCanHoldIt) {
  WriteAll("c:\\one.txt", "one");
  WriteAll("c:\\two.txt", "two");
  EXPECT_TRUE(dos().HoldsHostNames("c:\\"));
  dos().RenameOriginToHostName(OriginOfFile("c:\\one.txt"), "c:\\", "10:00 \"a\"?|\t.", false);
  EXPECT_EQ(ReadHostFile(c() / "10:00 \"a\"?|\t."), "one");
  EXPECT_FALSE(fs::exists(c() / "ONE.TXT"));
  const auto found = dos().StatHostName("", "10:00 \"a\"?|\t.");
  ASSERT_TRUE(found);
  EXPECT_EQ(found->host_name, "10:00 \"a\"?|\t.");
  EXPECT_EQ(found->size, 3u);
  EXPECT_FALSE(dos().StatHostName("c:", "10:00"));
  // An existing file is replaced only when asked, and never a read-only one.
  const FileOrigin two = OriginOfFile("c:\\two.txt");
  EXPECT_EQ(ErrorOf([&] { dos().RenameOriginToHostName(two, "c:\\", "10:00 \"a\"?|\t.", false); }),
            doserr::kAccessDenied);
  fs::permissions(c() / "10:00 \"a\"?|\t.", fs::perms::owner_read);
  EXPECT_EQ(ErrorOf([&] { dos().RenameOriginToHostName(two, "c:\\", "10:00 \"a\"?|\t.", true); }),
            doserr::kAccessDenied);
  EXPECT_EQ(ReadHostFile(c() / "10:00 \"a\"?|\t."), "one");
  fs::permissions(c() / "10:00 \"a\"?|\t.", fs::perms::owner_all);
  dos().RenameOriginToHostName(two, "c:\\", "10:00 \"a\"?|\t.", true);
  EXPECT_EQ(ReadHostFile(c() / "10:00 \"a\"?|\t."), "two");
  // Names that would climb, hold a folder or end early are refused.
  WriteAll("c:\\three.txt", "three");
  const FileOrigin three = OriginOfFile("c:\\three.txt");
  for (const std::string& name :
       std::vector<std::string>{"", ".", "..", "sub/x", std::string("a\0b", 3)}) {
    EXPECT_EQ(ErrorOf([&] { dos().StatHostName("c:\\", name); }), doserr::kAccessDenied) << name;
    EXPECT_EQ(ErrorOf([&] { dos().RenameOriginToHostName(three, "c:\\", name, true); }),
              doserr::kAccessDenied)
        << name;
    EXPECT_EQ(ErrorOf([&] { dos().MakeDirectoryHostName("c:\\", name); }), doserr::kAccessDenied)
        << name;
  }
  EXPECT_EQ(ReadHostFile(c() / "three.txt"), "three");
}

// A folder made by its host name beside one that differs from it only in case, and reached by the
// 8.3 name DOS gives it.
TEST_F(DosTest, AFolderIsMadeByItsExactHostNameBesideOneThatDiffersInCase) {
  dos().MakeDirectory("c:\\sub");
  dos().MakeDirectoryHostName("c:\\", "SUB");
  EXPECT_EQ(ErrorOf([&] { dos().MakeDirectoryHostName("c:\\", "SUB"); }), doserr::kAccessDenied);
  EXPECT_EQ(ErrorOf([&] { dos().MakeDirectoryHostName("c:\\", "sub"); }), doserr::kAccessDenied);
  const auto made = dos().StatHostName("c:\\", "SUB");
  ASSERT_TRUE(made);
  EXPECT_TRUE(made->attributes & attr::kDirectory);
  WriteAll("c:\\" + made->name + "\\x.txt", "in SUB");
  EXPECT_EQ(ReadHostFile(c() / "SUB/x.txt"), "in SUB");
  EXPECT_TRUE(fs::is_empty(c() / "sub"));
}

// A host file named as a device is a file, reached by its alias; the name itself goes on naming
// the device.
TEST_F(DosTest, AHostFileNamedAsADeviceIsReachedByItsAlias) {
  WriteAll("c:\\one.txt", "one");
  dos().RenameOriginToHostName(OriginOfFile("c:\\one.txt"), "c:\\", "nul.txt", false);
  EXPECT_EQ(ReadHostFile(c() / "nul.txt"), "one");
  WriteHostFile(c() / "aux.c", "aux");
  WriteHostFile(c() / "lpt2", "lpt");
  EXPECT_EQ(Names("c:\\*.*"), (std::vector<std::string>{"AUX~1.C", "LPT2~1", "NUL~1.TXT"}));
  EXPECT_EQ(ReadAll("c:\\nul~1.txt"), "one");
  EXPECT_EQ(ReadAll("c:\\aux~1.c"), "aux");
  EXPECT_EQ(ReadAll("c:\\nul.txt"), "") << "the device";
  WriteAll("c:\\nul.txt", "into the device");
  EXPECT_EQ(ReadHostFile(c() / "nul.txt"), "one");
}

// A host name CP437 cannot hold (bytes that are no UTF-8, a character it lacks) is listed with a
// '_' in their place, which another file may have as its very name: it is reached by its alias
// alone, and the name with the '_' is free for that other file.
TEST_F(DosTest, ANameCp437CannotHoldIsReachedByItsAliasAlone) {
  for (const std::string host : {"caf\xE9.txt", "caf\xE2\x82\xAC.txt"}) {
    SCOPED_TRACE(host);
    fs::remove_all(c());
    fs::create_directories(c());
    WriteHostFile(c() / host, "host");
    EXPECT_EQ(Names("c:\\*.*"), std::vector<std::string>{"CAF_~1.TXT"});
    EXPECT_EQ(ReadAll("c:\\caf_~1.txt"), "host");
    EXPECT_EQ(ErrorOf([&] { ReadAll("c:\\caf_.txt"); }), doserr::kFileNotFound);
    WriteAll("c:\\caf_.txt", "its own");
    EXPECT_EQ(ReadHostFile(c() / host), "host");
    EXPECT_EQ(ReadHostFile(c() / "caf_.txt"), "its own");
  }
}

TEST_F(DosTest, NamesMatchInAnyCaseAndByAlias) {
  WriteHostFile(c() / "Data" / "Report.txt", "report");
  WriteHostFile(c() / "My Documents" / "long file name.text", "first");
  WriteHostFile(c() / "My Documents" / "long file number two.text", "second");
  EXPECT_EQ(ReadAll("c:\\DATA\\report.TXT"), "report");
  EXPECT_EQ(Names("c:\\my documents\\*.*"),
            (std::vector<std::string>{"LONGFI~1.TEX", "LONGFI~2.TEX"}));
  EXPECT_EQ(ReadAll("c:\\MYDOCU~1\\LONGFI~2.TEX"), "second");
  EXPECT_EQ(ReadAll("C:\\My Documents\\long file name.text"), "first");
  const auto entries = dos().Find("c:\\mydocu~1\\*.tex", 0);
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].long_name, "long file name.text");
}

TEST_F(DosTest, FindListsByWildcardAndAttributes) {
  for (const char* name : {"A.LZH", "B.TXT", "NOEXT", "DATA1221.LZH", "X.L01"})
    WriteHostFile(c() / name, "x");
  fs::create_directory(c() / "SUB.LZH");
  EXPECT_EQ(Names("*.LZH"), (std::vector<std::string>{"A.LZH", "DATA1221.LZH"}));
  EXPECT_EQ(Names("*.LZH", attr::kDirectory),
            (std::vector<std::string>{"A.LZH", "DATA1221.LZH", "SUB.LZH"}));
  EXPECT_EQ(Names("c:*.*").size(), 5u);
  EXPECT_EQ(Names("c:\\nothere.*"), std::vector<std::string>{});
  EXPECT_EQ(ErrorOf([&] { Names("c:\\missing\\*.*"); }), doserr::kPathNotFound);
}

TEST_F(DosTest, EveryDriveKeepsItsOwnCurrentDirectory) {
  fs::create_directories(c() / "tmp$$$");
  fs::create_directories(d() / "data" / "sub");
  dos().ChangeDirectory("c:\\tmp$$$");
  dos().ChangeDirectory("d:data\\sub");
  EXPECT_EQ(dos().CurrentDirectory('C'), "TMP$$$");
  EXPECT_EQ(dos().CurrentDirectory('D'), "DATA\\SUB");
  WriteAll("here.txt", "c");
  EXPECT_TRUE(fs::exists(c() / "tmp$$$" / "here.txt"));
  dos().SetCurrentDrive('D');
  WriteAll("..\\there.txt", "d");
  EXPECT_TRUE(fs::exists(d() / "data" / "there.txt"));
  dos().ChangeDirectory("..\\..\\..\\..");
  EXPECT_EQ(dos().CurrentDirectory('D'), "");
  EXPECT_EQ(dos().FullPath("c:x.txt"), "C:\\TMP$$$\\X.TXT");
  EXPECT_EQ(dos().FullPath("c:\\noext."), "C:\\NOEXT");
}

TEST_F(DosTest, FailuresCarryDosCodes) {
  fs::create_directories(c() / "full" / "inner");
  fs::create_directories(c() / "cur");
  dos().ChangeDirectory("c:\\cur");
  struct Case {
    const char* what;
    std::function<void()> action;
    int code;
  };
  const Case cases[] = {
      {"open missing", [&] { dos().Open("c:\\nothing.txt", Access::kRead); },
       doserr::kFileNotFound},
      {"open in missing folder", [&] { dos().Open("c:\\no\\x.txt", Access::kRead); },
       doserr::kPathNotFound},
      {"unknown drive", [&] { dos().Open("q:\\x.txt", Access::kRead); }, doserr::kInvalidDrive},
      {"open a folder", [&] { dos().Open("c:\\full", Access::kRead); }, doserr::kAccessDenied},
      {"wildcard open", [&] { dos().Open("c:\\*.txt", Access::kRead); }, doserr::kFileNotFound},
      {"md existing", [&] { dos().MakeDirectory("c:\\full"); }, doserr::kAccessDenied},
      {"rd not empty", [&] { dos().RemoveDirectory("c:\\full"); }, doserr::kAccessDenied},
      {"rd current", [&] { dos().RemoveDirectory("c:\\cur"); }, doserr::kRemoveCurrentDirectory},
      {"rd missing", [&] { dos().RemoveDirectory("c:\\none"); }, doserr::kPathNotFound},
      {"del folder", [&] { dos().Delete("c:\\full"); }, doserr::kAccessDenied},
      {"del missing", [&] { dos().Delete("c:\\none.txt"); }, doserr::kFileNotFound},
      {"cd missing", [&] { dos().ChangeDirectory("c:\\none"); }, doserr::kPathNotFound},
      {"rename across drives", [&] { dos().Rename("c:\\full", "d:\\full"); },
       doserr::kNotSameDevice},
      {"bad handle", [&] { dos().Close(999); }, doserr::kInvalidHandle},
  };
  for (const Case& c : cases) EXPECT_EQ(ErrorOf(c.action), c.code) << c.what;
}

TEST_F(DosTest, ReadOnlyFilesRefuseWritesAndDeletion) {
  WriteHostFile(c() / "locked.txt", "x");
  fs::permissions(c() / "locked.txt", fs::perms::owner_read);
  EXPECT_EQ(ErrorOf([&] { dos().Open("c:\\locked.txt", Access::kWrite); }), doserr::kAccessDenied);
  EXPECT_EQ(ErrorOf([&] { dos().Delete("c:\\locked.txt"); }), doserr::kAccessDenied);
  EXPECT_TRUE(dos().Stat("c:\\locked.txt")->attributes & attr::kReadOnly);
}

TEST_F(DosTest, StampsAreKeptAndNewFilesTakeTheMachineClock) {
  WriteAll("c:\\new.txt", "x");
  EXPECT_EQ(dos().Stat("c:\\new.txt")->stamp, PackStamp(kNow));
  const FileStamp old = PackStamp(DateTime{1999, 2, 3, 4, 5, 6});
  Handle handle = dos().Create("c:\\old.txt");
  dos().Write(handle, std::string_view("data"));
  dos().SetStamp(handle, old);
  dos().Close(handle);
  handle = dos().Open("c:\\old.txt", Access::kRead);
  EXPECT_EQ(dos().GetStamp(handle), old);
  dos().Close(handle);
  EXPECT_EQ(UnpackStamp(old), (DateTime{1999, 2, 3, 4, 5, 6}));
}

TEST_F(DosTest, RenameReplacesOnlyWhenAsked) {
  WriteAll("c:\\a.txt", "a");
  WriteAll("c:\\b.txt", "b");
  EXPECT_EQ(ErrorOf([&] { dos().Rename("c:\\a.txt", "c:\\b.txt"); }), doserr::kAccessDenied);
  dos().Rename("c:\\a.txt", "c:\\b.txt", true);
  EXPECT_EQ(ReadAll("c:\\b.txt"), "a");
  EXPECT_FALSE(dos().Stat("c:\\a.txt"));
}

// Files made in one folder and renamed into another, as the archiver puts its temporary files
// in place, then renamed and deleted there: each folder is read from the disk once, not once
// per file.
TEST_F(DosTest, AFolderIsListedOnceWhateverNumberOfFilesComeAndGo) {
  dos().MakeDirectory("c:\\work");
  dos().MakeDirectory("c:\\out");
  testing::FolderReads reads({c() / "work", c() / "out"});
  constexpr int kFiles = 300;
  for (int i = 0; i < kFiles; ++i) {
    const std::string name = "F" + std::to_string(i) + ".TXT";
    const Handle handle = dos().CreateNew("c:\\work\\" + name);
    const FileOrigin origin = dos().OriginOf(handle);
    dos().Close(handle);
    dos().RenameOrigin(origin, "c:\\out\\" + name, false);
    ASSERT_TRUE(dos().Stat("c:\\out\\" + name)) << name;
    if (i % 3 == 0) dos().Rename("c:\\out\\" + name, "c:\\out\\R" + std::to_string(i), true);
    if (i % 3 == 1) dos().Delete("c:\\out\\" + name);
  }
  EXPECT_LE(reads.Take(), 3u);
  EXPECT_EQ(Names("c:\\work\\*.*"), std::vector<std::string>{});
  const std::vector<std::string> out = Names("c:\\out\\*.*");
  EXPECT_EQ(out.size(), static_cast<std::size_t>(2 * kFiles / 3));
  EXPECT_EQ(std::count(out.begin(), out.end(), "R3"), 1);
  EXPECT_EQ(std::count(out.begin(), out.end(), "F5.TXT"), 1);
  EXPECT_EQ(std::count(out.begin(), out.end(), "F4.TXT"), 0);
}

// Another program's changes show at the next look, even straight after one of ours.
TEST_F(DosTest, ChangesByAnotherProgramShowAtOnce) {
  WriteHostFile(temp_.path() / "outside.txt", "outside");
  WriteHostFile(c() / "sub" / "ours.txt", "ours");
  ASSERT_EQ(Names("c:\\sub\\*.*"), std::vector<std::string>{"OURS.TXT"});
  struct Change {
    std::function<void()> host;
    std::vector<std::string> listed;  // c:\sub, folders too
  };
  const fs::path sub = c() / "sub";
  const Change changes[] = {
      {[&] { WriteHostFile(sub / "theirs.txt", "t"); }, {"A.TXT", "OURS.TXT", "THEIRS.TXT"}},
      {[&] { fs::remove(sub / "ours.txt"); }, {"A.TXT", "THEIRS.TXT"}},
      {[&] { fs::rename(sub / "theirs.txt", sub / "moved.txt"); }, {"A.TXT", "MOVED.TXT"}},
      {[&] {
         fs::remove(sub / "moved.txt");
         fs::create_directory(sub / "moved.txt");
       },
       {"A.TXT", "MOVED.TXT"}},
      {[&] { fs::create_symlink(temp_.path() / "outside.txt", sub / "link.txt"); },
       {"A.TXT", "LINK.TXT", "MOVED.TXT"}},
      {[&] { WriteHostFile(sub / "Long name.txt", "l"); },
       {"LONGNA~1.TXT", "A.TXT", "LINK.TXT", "MOVED.TXT"}},
      // A file really named as an alias takes that name; the long one gets another.
      {[&] { WriteHostFile(sub / "LONGNA~1.TXT", "r"); },
       {"LONGNA~1.TXT", "LONGNA~2.TXT", "A.TXT", "LINK.TXT", "MOVED.TXT"}},
      // The folder itself swapped for another under the same name.
      {[&] {
         fs::rename(sub, c() / "old");
         WriteHostFile(sub / "fresh.txt", "f");
       },
       {"FRESH.TXT"}},
  };
  for (std::size_t i = 0; i < std::size(changes); ++i) {
    WriteAll("c:\\sub\\a.txt", "ours again");
    changes[i].host();
    EXPECT_EQ(Names("c:\\sub\\*.*", attr::kDirectory), changes[i].listed) << i;
  }
  EXPECT_FALSE(dos().Stat("c:\\sub\\link.txt"));
  EXPECT_EQ(dos().Stat("c:\\old\\moved.txt")->attributes & attr::kDirectory, attr::kDirectory);
  EXPECT_EQ(dos().Stat("c:\\old\\LONGNA~2.TXT")->long_name, "Long name.txt");
  EXPECT_EQ(ReadAll("c:\\old\\LONGNA~1.TXT"), "r");
}

// A folder known from earlier calls is trusted without a look at the disk only while nothing
// on its way from the root changed: a folder above it or the drive's own folder swapped for
// another is seen at the next call, and files go into the folder that now has the name.
TEST_F(DosTest, AFolderAboveOrTheDrivesOwnSwappedIsSeenAtTheNextCall) {
  WriteHostFile(c() / "sub" / "deep" / "old.txt", "old");
  const fs::path drive = c();
  const std::function<void()> swaps[] = {
      [&] { fs::rename(drive / "sub", drive / "was" / "sub"); },
      [&] { fs::rename(drive, temp_.path() / "was"); },
  };
  for (std::size_t i = 0; i < std::size(swaps); ++i) {
    fs::create_directories(drive / "was");
    WriteHostFile(drive / "sub" / "deep" / "old.txt", "old");
    ASSERT_EQ(Names("c:\\sub\\deep\\*.*"), std::vector<std::string>{"OLD.TXT"}) << i;
    swaps[i]();
    WriteHostFile(drive / "sub" / "deep" / "fresh.txt", "fresh");
    EXPECT_EQ(Names("c:\\sub\\deep\\*.*"), std::vector<std::string>{"FRESH.TXT"}) << i;
    WriteAll("c:\\sub\\deep\\made.txt", "made");
    EXPECT_EQ(ReadHostFile(drive / "sub" / "deep" / "made.txt"), "made") << i;
    fs::remove_all(drive);
    fs::remove_all(temp_.path() / "was");
  }
  fs::create_directories(drive);
}

TEST_F(DosTest, NulSwallowsWritesAndReadsEmpty) {
  const Handle handle = dos().Create("nul");
  EXPECT_EQ(dos().Write(handle, std::string_view("gone")), 4u);
  dos().Close(handle);
  EXPECT_FALSE(fs::exists(c() / "nul"));
  EXPECT_EQ(ReadAll("c:\\sub\\NUL.TXT"), "");
}

TEST_F(DosTest, HardDiskFiguresStayPositiveSixteenBitNumbers) {
  const DiskFree free = dos().FreeSpace('c');
  EXPECT_GT(free.sectors_per_cluster, 0);
  EXPECT_GT(free.bytes_per_sector, 0);
  EXPECT_GT(free.total_clusters, 0);
  EXPECT_GE(free.free_clusters, 0);
  EXPECT_LE(free.free_clusters, free.total_clusters);
  EXPECT_EQ(dos().FreeSpace('q').sectors_per_cluster, -1);
  const DiskFree huge = ScaledFreeSpace(std::uint64_t{40} << 40, std::uint64_t{20} << 40);
  EXPECT_GT(huge.total_clusters, 0);
  EXPECT_GT(huge.free_clusters, 0);
  EXPECT_GT(huge.sectors_per_cluster, 0);
  EXPECT_GT(huge.bytes_per_sector, 0);
}

TEST_F(DosTest, SeveralThreadsReadAtOnce) {
  for (int i = 0; i < 8; ++i)
    WriteAll("c:\\f" + std::to_string(i) + ".txt", std::string(5000, 'a' + i));
  std::vector<std::thread> threads;
  std::atomic<int> good = 0;
  for (int i = 0; i < 8; ++i)
    threads.emplace_back([&, i] {
      for (int round = 0; round < 50; ++round)
        if (ReadAll("c:\\F" + std::to_string(i) + ".TXT") == std::string(1024, 'a' + i)) ++good;
    });
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(good, 400);
}

}  // namespace
}  // namespace platform::dos

namespace platform::dos {
namespace {

// Mixed reads, writes and seeks through the machine's buffers give what a plain file would.
TEST_F(DosTest, BufferedReadsWritesAndSeeksAgreeWithAPlainFile) {
  std::string model;
  std::size_t at = 0;
  const Handle handle = dos().Create("c:\\mixed.bin");
  unsigned seed = 12345;
  auto next = [&seed](unsigned limit) {
    seed = seed * 1103515245 + 12345;
    return (seed >> 8) % limit;
  };
  for (int step = 0; step < 400; ++step) {
    const unsigned kind = next(3);
    const std::size_t size = next(3) == 0 ? next(200000) : next(5000);
    if (kind == 0) {
      std::string data(size, static_cast<char>('a' + step % 26));
      dos().Write(handle, data);
      if (model.size() < at + size) model.resize(at + size);
      model.replace(at, size, data);
      at += size;
    } else if (kind == 1) {
      std::string data(size, '\0');
      data.resize(dos().Read(handle, data));
      const std::string expected = at < model.size() ? model.substr(at, size) : "";
      ASSERT_EQ(data, expected) << "step " << step;
      at += data.size();
    } else {
      at = model.empty() ? 0 : next(static_cast<unsigned>(model.size()));
      ASSERT_EQ(dos().Seek(handle, static_cast<std::int64_t>(at), SEEK_SET), at);
      ASSERT_EQ(dos().Seek(handle, 0, SEEK_CUR), at);
    }
  }
  dos().Close(handle);
  EXPECT_EQ(ReadHostFile(c() / "mixed.bin"), model);
}

}  // namespace
}  // namespace platform::dos

namespace platform::dos {
namespace {

TEST(MediumDrive, IsNotReadyWhileItsFolderIsMissing) {
  testing::TempFolder temp;
  const fs::path stick = temp.path() / "usbstick";
  std::map<char, std::unique_ptr<Drive>> drives;
  drives['B'] = MakeFolderDrive(stick, true);
  auto dos = MakeHostDos(std::move(drives), [] { return kNow; });
  int asked = 0;
  dos->SetCriticalErrorHandler([&](char letter, bool) {
    EXPECT_EQ(letter, 'B');
    if (++asked == 1) return CriticalAnswer::kFail;
    fs::create_directories(stick);  // the medium is mounted
    return CriticalAnswer::kRetry;
  });
  EXPECT_EQ(ErrorOf([&] { dos->Open("b:\\x.txt", Access::kRead); }), doserr::kNotReady)
      << "a missing medium was ready";
  EXPECT_EQ(dos->VolumeLabel('B'), "USBSTICK");
  EXPECT_EQ(asked, 2);
  EXPECT_GT(dos->FreeSpace('B').total_clusters, 0);
}

}  // namespace
}  // namespace platform::dos

// SPDX-License-Identifier: MIT
#include <filesystem>
#include <fstream>

#include "tests/platform/shell/shell_fixture.h"

namespace platform::testing {
namespace {

namespace fs = std::filesystem;

using InterpreterTest = ShellTest;

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find("\r\n", start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

TEST_F(InterpreterTest, DirOfLzhFilesPutsEachFieldInItsColumns) {
  WriteHostFile(c() / "DATA1221.LZH", std::string(123456, 'x'));
  WriteHostFile(c() / "AB1221.LZH", "tiny");
  WriteHostFile(c() / "OTHER.TXT", "no");
  Run("dir *.lzh > dir.lst");
  EXPECT_EQ(tty_.written, "");
  const auto lines = Lines(ReadHostFile(c() / "dir.lst"));
  std::vector<std::string> files;
  for (const std::string& line : lines)
    if (line.size() >= 12 && line.substr(9, 3) == "LZH") files.push_back(line);
  ASSERT_EQ(files.size(), 2u);
  EXPECT_EQ(files[0].substr(0, 8), "AB1221  ");
  EXPECT_EQ(files[0][8], ' ');
  EXPECT_EQ(files[0].substr(14, 8), "       4");
  EXPECT_EQ(files[1].substr(0, 12), "DATA1221 LZH");
  EXPECT_EQ(files[1].substr(14, 8), "  123456");
  EXPECT_EQ(files[1][22], ' ');
  EXPECT_NE(lines[1].find("Volume in drive C"), std::string::npos);
  EXPECT_NE(ReadHostFile(c() / "dir.lst").find("Directory of  C:\\"), std::string::npos);
  EXPECT_NE(lines[lines.size() - 1].find("2 File(s)"), std::string::npos);
  EXPECT_NE(lines[lines.size() - 1].find("bytes free"), std::string::npos);
}

TEST_F(InterpreterTest, DateReadsItsAnswerFromARedirectedFile) {
  WriteHostFile(c() / "in.dat", "\r\r\n");
  Run("date < in.dat > out.dat");
  const std::string out = ReadHostFile(c() / "out.dat");
  const std::string first = out.substr(0, out.find("\r\n"));
  EXPECT_EQ(first, "Current date is Mon 12-21-2026");
  EXPECT_EQ(first.substr(16, 3), "Mon");
  EXPECT_EQ(calendar_.Now().day, 21);
}

TEST_F(InterpreterTest, ATypedDateMovesTheMachineClock) {
  tty_.Type("13-45-26\r12-25-26\r");
  Run("date");
  EXPECT_NE(tty_.written.find("Invalid date"), std::string::npos);
  EXPECT_EQ(calendar_.Now(), (DateTime{2026, 12, 25, 14, 5, 0}));
  EXPECT_EQ(interpreter_->status(), 0) << "a valid date after a refused one";
  Run("date 01-02-1999");
  EXPECT_EQ(calendar_.Now().year, 1999);
  WriteHostFile(c() / "in.dat", "13-45-26\r\n");
  Run("date < in.dat");
  EXPECT_EQ(interpreter_->status(), 1) << "the input ended on a refused date";
}

TEST_F(InterpreterTest, DirectoryCommandsAndDriveChanges) {
  Run("md\\tmp$$$");
  EXPECT_TRUE(fs::is_directory(c() / "tmp$$$"));
  Run("cd\\tmp$$$");
  EXPECT_EQ(dos_->CurrentDirectory('C'), "TMP$$$");
  Run("a:");
  EXPECT_EQ(dos_->CurrentDrive(), 'A');
  Run("c:");
  Run("cd\\");
  EXPECT_EQ(dos_->CurrentDirectory('C'), "");
  Run("rd\\tmp$$$");
  EXPECT_FALSE(fs::exists(c() / "tmp$$$"));
  EXPECT_EQ(tty_.written, "");
  Run("rd\\tmp$$$");
  EXPECT_NE(tty_.written.find("Invalid path"), std::string::npos);
  Run("q:");
  EXPECT_NE(tty_.written.find("Invalid drive specification"), std::string::npos);
  EXPECT_EQ(dos_->CurrentDrive(), 'C');
}

// The exit status of each line: a program's own code, 0 for an internal command that did its
// work, 1 for a line refused or a command that failed.
TEST_F(InterpreterTest, EveryLineGivesAnExitStatus) {
  Shell({{"seven", [](shell::ProgramContext&) { return 7; }}});
  std::ofstream(c() / "here.txt") << "here";
  const std::vector<std::pair<std::string, int>> lines = {
      {"seven", 7},
      {"lha a /x X c:\\*.*", 0},
      {"md\\new", 0},
      {"md\\new", 1},
      {"cd\\nowhere", 1},
      {"q:", 1},
      {"nosuch", 1},
      {"del nothere.txt", 1},
      {"copy nothere.txt d:", 1},
      {"if exist nothere.txt del nothere.txt", 0},
      {"if exist here.txt seven", 7},
      {"dir > d:\\nofolder\\dir.lst", 1},
      {std::string(130, 'x'), 1},
      {"", 0},
      {"dir", 0},
      {"dir here.txt", 0},
      {"dir nothere.txt", 1},
      {"dir *.zzz", 1},
      {"dir \\nowhere\\*.*", 1},
      {"date 12-25-2026", 0},
      {"date 13-45-26", 1},
      {"date 02-30-2027", 1},
  };
  for (const auto& [line, status] : lines) {
    interpreter_->RunLine(line);
    EXPECT_EQ(interpreter_->status(), status) << line;
  }
}

TEST_F(InterpreterTest, FolderNamesMayHaveBlanks) {
  WriteHostFile(d() / "My Documents" / "letter.txt", "x");
  Run("cd d:\\My Documents");
  EXPECT_EQ(dos_->CurrentDirectory('D'), "MYDOCU~1");
  Run("dir d:\\My Documents /w > c:\\list.txt");
  EXPECT_NE(ReadHostFile(c() / "list.txt").find("LETTER   TXT"), std::string::npos);
  Run("md c:\\New Folder");
  EXPECT_TRUE(fs::is_directory(c() / "New Folder"));
  Run("rd c:\\New Folder");
  EXPECT_FALSE(fs::exists(c() / "New Folder"));
  EXPECT_EQ(tty_.written, "");
}

TEST_F(InterpreterTest, ADriveWhoseFolderVanishedIsEnteredAtItsRoot) {
  fs::create_directories(d() / "gone");
  Run("cd d:\\gone");
  fs::remove(d() / "gone");
  Run("d:");
  EXPECT_EQ(dos_->CurrentDrive(), 'D');
  EXPECT_EQ(dos_->CurrentDirectory('D'), "");
  EXPECT_EQ(tty_.written, "");
}

TEST_F(InterpreterTest, IfExistDeletesOnlyWhatIsThereAndIsSilentOtherwise) {
  WriteHostFile(c() / "a.dat", "1");
  WriteHostFile(c() / "b.DAT", "2");
  WriteHostFile(c() / "keep.lzh", "3");
  Run("if exist *.dat del *.dat");
  Run("if exist in.dat del in.dat");
  Run("if exist *.zip del *.zip");
  EXPECT_EQ(tty_.written, "");
  EXPECT_FALSE(fs::exists(c() / "a.dat"));
  EXPECT_FALSE(fs::exists(c() / "b.DAT"));
  EXPECT_TRUE(fs::exists(c() / "keep.lzh"));
  Run("if not exist keep.lzh echo never");
  Run("if exist keep.lzh echo found");
  EXPECT_EQ(tty_.written, "found\r\n");
}

TEST_F(InterpreterTest, DeletingEverythingAsksFirst) {
  a().Write("OLD1.LZH", "1");
  a().Write("OLD2.LZH", "2");
  tty_.Type("n\r");
  Run("del a:*.*");
  EXPECT_NE(tty_.written.find("All files in directory will be deleted!\r\nAre you sure (Y/N)?"),
            std::string::npos);
  EXPECT_TRUE(a().Exists("OLD1.LZH"));
  tty_.Type("y\r");
  Run("del a:*.*");
  EXPECT_TRUE(a().List().empty());
  Run("del a:DATA1221.LZH");
  EXPECT_NE(tty_.written.find("File not found"), std::string::npos);
}

TEST_F(InterpreterTest, CopyKeepsTheStampAndReports) {
  WriteHostFile(c() / "quelmarc.dat", "a:,ASK\r\n");
  const auto old = fs::last_write_time(c() / "quelmarc.dat") - std::chrono::hours(48);
  fs::last_write_time(c() / "quelmarc.dat", old);
  Run("copy c:\\quelmarc.dat a: > nul");
  EXPECT_EQ(tty_.written, "");
  EXPECT_EQ(a().Read("QUELMARC.DAT"), "a:,ASK\r\n");
  EXPECT_EQ(dos_->Stat("a:\\quelmarc.dat")->stamp, dos_->Stat("c:\\quelmarc.dat")->stamp);
  a().Write("DATA1221.LZH", "archive");
  fs::create_directories(c() / "tmp$$$");
  Run("cd\\tmp$$$");
  Run("copy a:DATA1221.LZH");
  EXPECT_EQ(ReadHostFile(c() / "tmp$$$" / "DATA1221.LZH"), "archive");
  EXPECT_NE(tty_.written.find("        1 file(s) copied"), std::string::npos);
  Run("copy a:NOTHERE.LZH");
  EXPECT_NE(tty_.written.find("        0 file(s) copied"), std::string::npos);
  Run("copy a:DATA1221.LZH c:\\renamed.lzh");
  EXPECT_EQ(ReadHostFile(c() / "renamed.lzh"), "archive");
}

TEST_F(InterpreterTest, ACopyThatDoesNotFitLeavesNothingBehind) {
  WriteHostFile(c() / "big.lzh", std::string(1500000, 'b'));
  Run("copy c:\\big.lzh a:");
  EXPECT_NE(tty_.written.find("Insufficient disk space"), std::string::npos);
  EXPECT_NE(tty_.written.find("        0 file(s) copied"), std::string::npos);
  EXPECT_FALSE(a().Exists("BIG.LZH"));
  EXPECT_EQ(dos_->FreeSpace('A').free_clusters, 2847);
}

TEST_F(InterpreterTest, ACopyOntoItselfThroughAnotherNameTouchesNothing) {
  const std::string text = "the one and only copy";
  WriteHostFile(c() / "longfilename.txt", text);
  fs::create_symlink("longfilename.txt", c() / "link.txt");
  fs::create_hard_link(c() / "longfilename.txt", c() / "hard.txt");
  fs::create_directories(c() / "sub");
  fs::create_directory_symlink("..", c() / "sub" / "up");
  const char* lines[] = {
      "copy LONGFI~1.TXT longfilename.txt",
      "copy longfilename.txt LONGFI~1.TXT",
      "copy LONGFILENAME.TXT .\\longfilename.txt",
      "copy hard.txt c:\\",
      "copy *.txt LONGFI~1.TXT",
  };
  for (const char* line : lines) {
    tty_.written.clear();
    Run(line);
    EXPECT_NE(tty_.written.find("File cannot be copied onto itself"), std::string::npos) << line;
    EXPECT_NE(tty_.written.find("0 file(s) copied"), std::string::npos) << line;
    EXPECT_EQ(ReadHostFile(c() / "longfilename.txt"), text) << line;
  }
  // A link is no other name of its target but an object of its own, never read through: copy
  // passes it over, and copies the files beside it.
  for (const char* line : {"copy link.txt longfilename.txt", "copy c:\\sub\\up\\link.txt c:\\",
                           "copy *.txt c:\\sub"}) {
    tty_.written.clear();
    Run(line);
    EXPECT_EQ(tty_.written.find("copied onto itself"), std::string::npos) << line;
    EXPECT_EQ(ReadHostFile(c() / "longfilename.txt"), text) << line;
  }
  EXPECT_NE(tty_.written.find("LINK.TXT is a link, not copied"), std::string::npos) << tty_.written;
  EXPECT_NE(tty_.written.find("2 file(s) copied"), std::string::npos) << tty_.written;
  EXPECT_EQ(ReadHostFile(c() / "sub" / "HARD.TXT"), text);
  EXPECT_FALSE(fs::exists(fs::symlink_status(c() / "sub" / "LINK.TXT")));
}

TEST_F(InterpreterTest, DeviceNamesInRedirectionsAreDevicesNotFiles) {
  WriteHostFile(c() / "x.txt", "x");
  Run("dir > con");
  EXPECT_NE(tty_.written.find("Volume in drive C"), std::string::npos) << tty_.written;
  EXPECT_NE(tty_.written.find("X        TXT"), std::string::npos);
  tty_.written.clear();
  Run("echo to the console >> CON.TXT");
  EXPECT_EQ(tty_.written, "to the console\r\n");
  for (const char* line : {"dir > prn", "dir > aux", "dir > NUL", "dir > c:\\sub\\aux.lst",
                           "dir < con > nul", "copy x.txt prn"}) {
    tty_.written.clear();
    Run(line);
    EXPECT_EQ(tty_.written.find("Volume in drive"), std::string::npos) << line;
  }
  tty_.Type("y\r");
  Run("del *.* < con");
  EXPECT_NE(tty_.written.find("Are you sure (Y/N)?"), std::string::npos);
  EXPECT_TRUE(tty_.Finished());
  EXPECT_TRUE(fs::is_empty(c())) << "no file named after a device";
}

// A copy to A: with TUESDAY swapped in at the copy's third look at the drive, and the answers
// given to the prompt; TUESDAY holds a file of the same name that must never be touched.
class SwappedCopyTest : public InterpreterTest {
 protected:
  void SetUp() override {
    WriteHostFile(c() / "big.txt", std::string(200000, 'b'));
    box_.Insert("TUESDAY");
    a().Write("BIG.TXT", "tuesday's own");
    box_.Insert("MONDAY");
    on_mount_a_ = [this] {
      if (++looks_ == 3) box_.Insert("TUESDAY");
    };
  }
  void TearDown() override {
    EXPECT_EQ(Diskette("TUESDAY").Read("BIG.TXT"), "tuesday's own");
    EXPECT_TRUE(tty_.Finished());
  }
  std::function<void()> PutBackMonday() {
    return [this] { box_.Insert("MONDAY"); };
  }
  int looks_ = 0;
};

TEST_F(SwappedCopyTest, ThePartialFileIsRemovedFromItsOwnDisketteWhenItIsBack) {
  tty_.Type("f");                   // the write gives up
  tty_.Then(PutBackMonday(), "r");  // asked again, MONDAY is put back
  Run("copy c:\\big.txt a:");
  EXPECT_NE(tty_.written.find("Insert diskette MONDAY in drive A\r\nAbort, Retry, Fail?"),
            std::string::npos)
      << tty_.written;
  EXPECT_NE(tty_.written.find("0 file(s) copied"), std::string::npos);
  EXPECT_FALSE(Diskette("MONDAY").Exists("BIG.TXT"));
}

TEST_F(SwappedCopyTest, APartialFileThatCannotBeRemovedIsNamed) {
  tty_.Type("fff");  // the write, the close that stamps it, the clean-up
  Run("copy c:\\big.txt a:");
  EXPECT_NE(tty_.written.find("Partial file left: A:\\BIG.TXT on diskette MONDAY"),
            std::string::npos)
      << tty_.written;
  EXPECT_LT(Diskette("MONDAY").Size("BIG.TXT"), 200000u);
}

TEST_F(SwappedCopyTest, AbortWhileRedirectedOutputWantsItsDisketteEndsOnlyTheLine) {
  for (int i = 0; i < 300; ++i) WriteHostFile(c() / ("f" + std::to_string(i) + ".txt"), "x");
  tty_.Type("aa");  // at the write, and at the close that would stamp the file
  Run("dir c:\\ > a:\\dir.lst");
  EXPECT_NE(tty_.written.find("Insert diskette MONDAY in drive A"), std::string::npos)
      << tty_.written;
  tty_.written.clear();
  Run("echo still here");
  EXPECT_EQ(tty_.written, "still here\r\n");
}

TEST_F(SwappedCopyTest, TheCopyGoesOnWhenItsDisketteIsPutBack) {
  tty_.Then(PutBackMonday(), "r");
  Run("copy c:\\big.txt a:");
  EXPECT_NE(tty_.written.find("1 file(s) copied"), std::string::npos) << tty_.written;
  EXPECT_EQ(Diskette("MONDAY").Read("BIG.TXT"), std::string(200000, 'b'));
}

// The diskette read from goes out in the middle of the read (at the fifth look at the drive):
// after Fail, the copy says it could not read, and leaves no part of the file behind.
TEST_F(SwappedCopyTest, ACopyFromADisketteTakenOutSaysItsReadFailed) {
  Diskette("MONDAY").Write("BIG.TXT", std::string(200000, 'm'));
  on_mount_a_ = [this] {
    if (++looks_ == 5) box_.Insert("TUESDAY");
  };
  tty_.Type("f");
  Run("copy a:\\big.txt c:\\copied.txt");
  EXPECT_NE(tty_.written.find("Insert diskette MONDAY in drive A"), std::string::npos)
      << tty_.written;
  EXPECT_NE(tty_.written.find("Read fault error reading drive A\r\n        0 file(s) copied"),
            std::string::npos)
      << tty_.written;
  EXPECT_EQ(tty_.written.find("File creation error"), std::string::npos) << tty_.written;
  EXPECT_FALSE(fs::exists(c() / "copied.txt"));
}

TEST_F(InterpreterTest, ProgramsAreFoundBehindADriveOrPathPrefix) {
  Run("a:splice a:");
  Run("lha a /x DATA1221 c:\\My Documents\\*.*");
  Run("C:\\BIN\\SLICE.EXE DATA1221.LZH a:");
  EXPECT_EQ(calls_,
            (std::vector<std::string>{"a:splice|a:", "lha|a /x DATA1221 c:\\My Documents\\*.*",
                                      "C:\\BIN\\SLICE.EXE|DATA1221.LZH a:"}));
}

TEST_F(InterpreterTest, LinesItCannotRunGetDosMessages) {
  const std::pair<const char*, const char*> cases[] = {
      {"frobnicate", "Bad command or file name"},
      {"rm -rf /", "Bad command or file name"},
      {"dir | more", "Syntax error"},
      {"dir >", "Syntax error"},
      {"if exist", "Syntax error"},
      {"type < missing.txt", "File not found"},
      {"md", "Required parameter missing"},
      {"cd \\nowhere", "Invalid directory"},
      {"a:x", "Bad command or file name"},
  };
  for (const auto& [line, message] : cases) {
    tty_.written.clear();
    Run(line);
    EXPECT_NE(tty_.written.find(message), std::string::npos) << line << ": " << tty_.written;
  }
  EXPECT_FALSE(fs::exists(c() / "more"));
}

TEST_F(InterpreterTest, TypedNamesStayInsideTheDrives) {
  WriteHostFile(temp_.path() / "secret.txt", "TOP-SECRET-DATA");
  const std::string unique = "quelm-escape-" + temp_.path().filename().string();
  Run("echo hi > ..\\..\\..\\..\\" + unique);
  EXPECT_TRUE(fs::exists(c() / unique));
  EXPECT_FALSE(fs::exists(temp_.path() / unique));
  Run("echo hi > /tmp/" + unique);
  EXPECT_NE(tty_.written.find("File creation error"), std::string::npos);
  EXPECT_FALSE(fs::exists(fs::path("/tmp") / unique));
  tty_.written.clear();
  Run("type ..\\secret.txt");
  Run("copy ..\\..\\secret.txt a:");
  EXPECT_EQ(tty_.written.find("TOP-SECRET-DATA"), std::string::npos);
  EXPECT_NE(tty_.written.find("File not found"), std::string::npos);
  EXPECT_FALSE(a().Exists("SECRET.TXT"));
  Run("dir ..\\..\\ > list.txt");
  EXPECT_NE(ReadHostFile(c() / "list.txt").find("Directory of  C:\\\r\n"), std::string::npos);
}

TEST_F(InterpreterTest, ArbitraryLinesNeverEscapeAsExceptions) {
  fs::create_directories(c() / "sub");
  WriteHostFile(c() / "sub" / "f.txt", "x");
  for (int i = 0; i < 3000; ++i) tty_.Type("n\r\r");  // answers for date and del
  const std::string alphabet = "acdeimrtxyp:\\/.*?<> |\"lfs-\t\x01\xe9";
  const char* words[] = {"dir ",  "cd",        "md ",   "rd ",   "del ",
                         "copy ", "if exist ", "date ", "type ", "echo "};
  unsigned seed = 7;
  auto next = [&seed](unsigned limit) {
    seed = seed * 1103515245 + 12345;
    return (seed >> 8) % limit;
  };
  Shell();
  for (int round = 0; round < 1500; ++round) {
    std::string line = next(3) ? words[next(10)] : "";
    for (unsigned n = next(20); n > 0; --n)
      line += alphabet[next(static_cast<unsigned>(alphabet.size()))];
    EXPECT_NO_THROW(interpreter_->RunLine(line)) << line;
  }
}

TEST_F(InterpreterTest, ANotReadyDriveAsksAbortRetryFail) {
  box_.Eject();
  tty_.Then([this] { box_.Insert("TUESDAY"); }, "r");
  Run("dir a: > dir.lst");
  EXPECT_NE(tty_.written.find("Not ready reading drive A\r\nAbort, Retry, Fail?"),
            std::string::npos);
  EXPECT_NE(ReadHostFile(c() / "dir.lst").find("Volume in drive A is TUESDAY"), std::string::npos);

  box_.Eject();
  tty_.written.clear();
  tty_.Type("f");
  Run("a:");
  EXPECT_EQ(dos_->CurrentDrive(), 'C');
  EXPECT_NE(tty_.written.find("Abort, Retry, Fail?"), std::string::npos);
  WriteHostFile(c() / "x.txt", "x");
  tty_.Type("xa");  // other keys are not answers
  Run("copy c:\\x.txt a:\\x.txt");
  EXPECT_TRUE(tty_.Finished());
  EXPECT_EQ(interpreter_->status(), 207) << "the line the user aborted";
  // Whether the target is the source itself is read from the drive before anything is written.
  EXPECT_NE(tty_.written.find("Not ready reading drive A"), std::string::npos);
}

TEST_F(InterpreterTest, ALineLongerThanTheInterpreterTakesRunsNothing) {
  // Cut at 127 characters, the line would end in "\\x" and delete the file x.
  fs::path folder = c();
  std::string line = "del ";
  for (const char* name :
       {"AAAAAAAA", "BBBBBBBB", "CCCCCCCC", "DDDDDDDD", "EEEEEEEE", "FFFFFFFF", "GGGGGGGG",
        "HHHHHHHH", "IIIIIIII", "JJJJJJJJ", "KKKKKKKK", "LLLLLLLL", "MMMMMMMM", "ABC"}) {
    folder /= name;
    line += std::string("\\") + name;
  }
  line += "\\x";
  ASSERT_EQ(line.size(), 127u);
  line += ".txt";
  WriteHostFile(folder / "x", "x");
  WriteHostFile(folder / "x.txt", "x.txt");
  Run(line);
  EXPECT_EQ(tty_.written, "Line too long\r\n");
  tty_.Type(line + "\rexit\r");
  Shell().RunInteractive();
  EXPECT_NE(tty_.written.find("Line too long\r\n"), tty_.written.rfind("Line too long\r\n"));
  EXPECT_TRUE(fs::exists(folder / "x"));
  EXPECT_TRUE(fs::exists(folder / "x.txt"));
  tty_.written.clear();
  Run(line.substr(0, 127));
  EXPECT_FALSE(fs::exists(folder / "x")) << "a line of 127 characters still runs";
}

TEST_F(InterpreterTest, InteractivePromptRunsUntilExit) {
  fs::create_directories(c() / "work");
  tty_.Type("cd work\recho hello\rexit\r");
  Shell().RunInteractive();
  EXPECT_NE(tty_.written.find("C:\\>cd work\r\nC:\\WORK>echo hello\r\nhello\r\nC:\\WORK>exit"),
            std::string::npos);
}

}  // namespace
}  // namespace platform::testing

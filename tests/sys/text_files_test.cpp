// SPDX-License-Identifier: MIT
// The program's file statements where the backup and the restore lean on them: deleting by a
// pattern, reading a listing line by line.
#include "sys/text_files.h"

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/error_of.h"
#include "tests/sys/sys_fixture.h"

namespace sys {
namespace {

namespace fs = std::filesystem;
using platform::testing::WriteHostFile;
constexpr auto* ErrorOf = &platform::testing::ErrorOf<platform::RunTimeError>;

using TextFilesTest = SysTest;

std::optional<int> KillCode(TextFiles& files, std::string_view path) {
  return ErrorOf([&] { files.Kill(path); });
}

TEST_F(TextFilesTest, KillWithAPatternDeletesEveryMatchingFileAndNoFolder) {
  TextFiles files(dos());
  a().Write("DATA1221.LZH", "one");
  a().Write("QUELMARC.DAT", "two");
  a().MakeFolder("KEEP");
  a().Write("KEEP\\INSIDE.TXT", "three");
  EXPECT_EQ(KillCode(files, "a:*.*"), std::nullopt);
  EXPECT_FALSE(a().Exists("DATA1221.LZH"));
  EXPECT_FALSE(a().Exists("QUELMARC.DAT"));
  EXPECT_TRUE(a().Exists("KEEP\\INSIDE.TXT"));
  // Nothing left to match: file not found, as for one name.
  EXPECT_EQ(KillCode(files, "a:*.*"), platform::rterr::kFileNotFound);
  EXPECT_EQ(KillCode(files, "a:NONE.TXT"), platform::rterr::kFileNotFound);
  WriteHostFile(d() / "DATA" / "A.TXT", "a");
  WriteHostFile(d() / "DATA" / "B.DOC", "b");
  EXPECT_EQ(KillCode(files, "d:\\data\\*.txt"), std::nullopt);
  EXPECT_FALSE(fs::exists(d() / "DATA" / "A.TXT"));
  EXPECT_TRUE(fs::exists(d() / "DATA" / "B.DOC"));
}

TEST_F(TextFilesTest, KillWithAPatternOnAnEmptyDriveIsNotReady) {
  TextFiles files(dos());
  box().Eject();
  EXPECT_EQ(KillCode(files, "a:*.*"), platform::rterr::kDiskNotReady);
}

TEST_F(TextFilesTest, ReadLineTakesCommasAndQuotesAsTheyStand) {
  TextFiles files(dos());
  a().Write("DIR.LST", "+ A.TXT  1,234  x, \"y\r\n\r\n+ B.TXT\rlast\nend");
  const auto file = files.Open("a:dir.lst", TextFiles::Mode::kInput);
  for (const char* line : {"+ A.TXT  1,234  x, \"y", "", "+ B.TXT", "last", "end"})
    EXPECT_EQ(files.ReadLine(file), line);
  EXPECT_TRUE(files.AtEnd(file));
  EXPECT_EQ(ErrorOf([&] { files.ReadLine(file); }), platform::rterr::kInputPastEnd)
      << "read past the end";
  files.Close(file);
}

// Lines of many lengths, so that line ends fall on every side of the reader's chunks, with a run
// of blank lines longer than a chunk among them and another at the end; read as the restore
// reads a listing.
TEST_F(TextFilesTest, ALongFileIsReadLineByLineUpToTheBlankLinesAtItsEnd) {
  std::vector<std::string> lines;
  std::string text;
  const char* const ends[] = {"\r\n", "\n", "\r"};
  for (int k = 0; k < 300; ++k) {
    lines.push_back(std::string(1 + k * 613 % 5000, char('a' + k % 26)) + ",\"q\" ");
    if (k == 150) {
      for (int blank = 0; blank < 3000; ++blank) lines.push_back(blank % 2 ? "" : " ");
    }
  }
  // A lone CR is followed by a line that ends in CR LF: never a CR LF of its own.
  for (std::size_t k = 0; k < lines.size(); ++k) text += lines[k] + ends[k % 3];
  text += std::string(5000, ' ') + "\r\n\r\n  \n\x1A" + "after the end of the text\r\n";
  WriteHostFile(d() / "LIST.TXT", text);
  TextFiles files(dos());
  const auto file = files.Open("d:\\list.txt", TextFiles::Mode::kInput);
  std::vector<std::string> read;
  while (!files.OnlyBlankLinesLeft(file)) read.push_back(files.ReadLine(file));
  EXPECT_EQ(read, lines);
  EXPECT_FALSE(files.AtEnd(file));
  files.Close(file);
}

// A read that fails (the diskette taken out) leaves the file where the line or the field began:
// the retry reads it whole, though the bytes of its start were in hand already.
TEST_F(TextFilesTest, AReadThatFailsIsReadWholeAgainByItsRetry) {
  const std::string first(4000, 'x');
  const std::string second(500, 'y');
  struct Case {
    const char* what;
    std::string (TextFiles::*read)(TextFiles::FileNumber);
  } const cases[] = {{"line", &TextFiles::ReadLine}, {"field", &TextFiles::ReadField}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    a().Write("LIST.TXT", first + "\r\n" + second + "\r\nlast\r\n");
    TextFiles files(dos());
    const auto file = files.Open("a:list.txt", TextFiles::Mode::kInput);
    EXPECT_EQ((files.*c.read)(file), first);
    box().Eject();
    EXPECT_EQ(ErrorOf([&] { (files.*c.read)(file); }), platform::rterr::kDiskNotReady)
        << "read with no diskette in the drive";
    box().Insert("MONDAY");
    EXPECT_FALSE(files.OnlyBlankLinesLeft(file));
    EXPECT_EQ((files.*c.read)(file), second);
    EXPECT_EQ((files.*c.read)(file), "last");
    EXPECT_TRUE(files.AtEnd(file));
    files.Close(file);
  }
}

}  // namespace
}  // namespace sys

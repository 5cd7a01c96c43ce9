// SPDX-License-Identifier: MIT
// The program's file statements where the backup leans on them: deleting by a pattern.
#include "sys/text_files.h"

#include <filesystem>

#include "tests/sys/sys_fixture.h"

namespace sys {
namespace {

namespace fs = std::filesystem;
using platform::testing::WriteHostFile;

using TextFilesTest = SysTest;

int KillCode(TextFiles& files, std::string_view path) {
  try {
    files.Kill(path);
  } catch (const platform::RunTimeError& error) {
    return error.code();
  }
  return 0;
}

TEST_F(TextFilesTest, KillWithAPatternDeletesEveryMatchingFileAndNoFolder) {
  TextFiles files(dos());
  a().Write("DATA1221.LZH", "one");
  a().Write("QUELMARC.DAT", "two");
  a().MakeFolder("KEEP");
  a().Write("KEEP\\INSIDE.TXT", "three");
  EXPECT_EQ(KillCode(files, "a:*.*"), 0);
  EXPECT_FALSE(a().Exists("DATA1221.LZH"));
  EXPECT_FALSE(a().Exists("QUELMARC.DAT"));
  EXPECT_TRUE(a().Exists("KEEP\\INSIDE.TXT"));
  // Nothing left to match: file not found, as for one name.
  EXPECT_EQ(KillCode(files, "a:*.*"), platform::rterr::kFileNotFound);
  EXPECT_EQ(KillCode(files, "a:NONE.TXT"), platform::rterr::kFileNotFound);
  WriteHostFile(d() / "DATA" / "A.TXT", "a");
  WriteHostFile(d() / "DATA" / "B.DOC", "b");
  EXPECT_EQ(KillCode(files, "d:\\data\\*.txt"), 0);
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
  try {
    files.ReadLine(file);
    ADD_FAILURE() << "read past the end";
  } catch (const platform::RunTimeError& error) {
    EXPECT_EQ(error.code(), platform::rterr::kInputPastEnd);
  }
  files.Close(file);
}

}  // namespace
}  // namespace sys

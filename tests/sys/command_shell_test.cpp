// SPDX-License-Identifier: MIT
// The command lines the program runs, through RunCommand, with the effects it relies on.
#include <filesystem>

#include "tests/platform/dos/free_handles.h"
#include "tests/support/error_of.h"
#include "tests/sys/sys_fixture.h"

namespace sys {
namespace {

namespace fs = std::filesystem;
using platform::testing::ReadHostFile;
using platform::testing::WriteHostFile;
constexpr auto* ErrorOf = &platform::testing::ErrorOf<platform::RunTimeError>;

using CommandShellTest = SysTest;

TEST_F(CommandShellTest, BackupCommandLinesLeaveTheirEffects) {
  std::vector<std::string> seen;
  shell_->SetObserver([&](std::string_view line) { seen.emplace_back(line); });
  WriteHostFile(d() / "DATA" / "report.txt", "quarterly figures");
  WriteHostFile(c() / "quelmarc.dat", "a:,ASK\r\n");

  shell_->RunCommand("c:");
  shell_->RunCommand("cd\\");
  shell_->RunCommand("md\\tmp$$$");
  shell_->RunCommand("cd\\tmp$$$");
  EXPECT_EQ(dos().CurrentDrive(), 'C');
  EXPECT_EQ(dos().CurrentDirectory('C'), "TMP$$$");

  shell_->RunCommand("lha a /x DATA1221 d:\\data\\*.*");
  EXPECT_TRUE(fs::exists(c() / "tmp$$$" / "DATA1221.LZH"));

  shell_->RunCommand("if exist in.dat del in.dat");
  WriteHostFile(c() / "tmp$$$" / "in.dat", "\r\r\n");
  shell_->RunCommand("date < in.dat > out.dat");
  const std::string out = ReadHostFile(c() / "tmp$$$" / "out.dat");
  EXPECT_EQ(out.substr(16, 3), "Mon");

  const int free_handles = platform::testing::FreeHandles(dos());
  shell_->RunCommand("dir *.lzh > dir.lst");
  EXPECT_EQ(platform::testing::FreeHandles(dos()), free_handles) << "dir.lst was left open";
  const std::string listing = ReadHostFile(c() / "tmp$$$" / "dir.lst");
  const std::size_t line = listing.find("DATA1221 LZH");
  ASSERT_NE(line, std::string::npos);
  const std::string size = listing.substr(line + 14, 8);
  EXPECT_EQ(std::stoul(size), fs::file_size(c() / "tmp$$$" / "DATA1221.LZH"));
  dos().Delete("dir.lst");  // the program deletes its work files after reading them

  shell_->RunCommand("copy c:\\quelmarc.dat a: > nul");
  EXPECT_EQ(a().Read("QUELMARC.DAT"), "a:,ASK\r\n");
  a().Write("DATA1221.LZH", "partial");
  shell_->RunCommand("del a:DATA1221.LZH");
  EXPECT_FALSE(a().Exists("DATA1221.LZH"));

  shell_->RunCommand("c:");
  shell_->RunCommand("cd\\tmp$$$");
  shell_->RunCommand("if exist *.dat del *.dat");
  shell_->RunCommand("if exist *.lzh del *.lzh");
  shell_->RunCommand("cd\\");
  shell_->RunCommand("rd\\tmp$$$");
  EXPECT_FALSE(fs::exists(c() / "tmp$$$"));
  EXPECT_EQ(seen.size(), 16u);
  EXPECT_EQ(seen[4], "lha a /x DATA1221 d:\\data\\*.*");
}

TEST_F(CommandShellTest, RestoreCommandLinesLeaveTheirEffects) {
  a().Write("QUELMARC.DAT", "a:,ASK\r\n");
  a().Write("DATA1221.LZH", "archive");
  a().Write("WORK1221.L01", "piece");
  shell_->RunCommand("a:");
  EXPECT_EQ(dos().CurrentDrive(), 'A');
  shell_->RunCommand("c:");
  shell_->RunCommand("dir a: > dir.lst");
  const std::string listing = ReadHostFile(c() / "dir.lst");
  EXPECT_NE(listing.find("\r\nDATA1221 LZH"), std::string::npos);
  EXPECT_NE(listing.find("\r\nWORK1221 L01"), std::string::npos);
  EXPECT_NE(listing.find("\r\nQUELMARC DAT"), std::string::npos);
  shell_->RunCommand("md\\tmp$$$");
  shell_->RunCommand("cd\\tmp$$$");
  shell_->RunCommand("copy a:DATA1221.LZH > nul");
  EXPECT_EQ(ReadHostFile(c() / "tmp$$$" / "DATA1221.LZH"), "archive");
}

TEST_F(CommandShellTest, FormatMakesTheDisketteTheSwitchesName) {
  a().Write("OLD.LZH", "old");
  Keys("\rn");
  shell_->RunCommand("format a: /4");
  EXPECT_EQ(dos().FreeSpace('A').total_clusters, 354);
  Keys("\rn");
  shell_->RunCommand("format a: /n:9 /t:80");
  EXPECT_EQ(dos().FreeSpace('A').total_clusters, 713);
  Keys("\rn");
  shell_->RunCommand("format a: ");
  EXPECT_EQ(dos().FreeSpace('A').total_clusters, 2847);
  EXPECT_TRUE(a().List().empty());
}

TEST_F(CommandShellTest, ADriveChangeMovesTheProgramsRelativeNames) {
  WriteHostFile(d() / "only-on-d.txt", "d");
  int result = 0;
  services_->FileExists("only-on-d.txt", result);
  EXPECT_EQ(result, 0);
  shell_->RunCommand("d:");
  services_->FileExists("only-on-d.txt", result);
  EXPECT_EQ(result, -1);
  EXPECT_EQ(dos().FullPath("x.txt"), "D:\\X.TXT");
}

TEST_F(CommandShellTest, LinesOverTheLimitAreRefusedBeforeTheyRun) {
  std::vector<std::string> seen;
  shell_->SetObserver([&](std::string_view line) { seen.emplace_back(line); });
  const std::string fits = "md\\" + std::string(121, 'a');
  const std::string too_long = "md\\" + std::string(122, 'b');
  ASSERT_EQ(fits.size(), 124u);
  shell_->RunCommand(fits);
  EXPECT_EQ(ErrorOf([&] { shell_->RunCommand(too_long); }), platform::rterr::kIllegalFunctionCall)
      << "a 125-character line ran";
  EXPECT_TRUE(fs::exists(c() / std::string(121, 'a')));
  EXPECT_FALSE(fs::exists(c() / std::string(122, 'b')));
  EXPECT_EQ(seen, (std::vector<std::string>{fits, too_long}));
}

}  // namespace
}  // namespace sys

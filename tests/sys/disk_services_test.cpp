// SPDX-License-Identifier: MIT
// CopyFileKeepDate, DiskFreeSpace, FileExists and DirectoryExists.
#include <filesystem>

#include "platform/dos/names.h"
#include "tests/platform/dos/free_handles.h"
#include "tests/support/error_of.h"
#include "tests/sys/sys_fixture.h"

namespace sys {
namespace {

namespace fs = std::filesystem;
using platform::testing::ReadHostFile;
using platform::testing::WriteHostFile;
constexpr auto* ErrorOf = &platform::testing::ErrorOf<platform::RunTimeError>;

using DiskServicesTest = SysTest;

constexpr int kTrue = -1;

int CopyResult(DiskServices& services, const std::string& from, const std::string& to) {
  int result = 99;
  services.CopyFileKeepDate(from, to, result);
  return result;
}

TEST_F(DiskServicesTest, CopyKeepsBytesAndDateForEverySize) {
  for (std::size_t size : {0, 1, 4095, 4096, 8192, 10000}) {
    const std::string name = "f" + std::to_string(size) + ".bin";
    std::string data(size, '\0');
    for (std::size_t i = 0; i < size; ++i) data[i] = static_cast<char>(i * 7);
    WriteHostFile(c() / name, data);
    fs::last_write_time(c() / name, fs::last_write_time(c() / name) - std::chrono::hours(30));
    EXPECT_EQ(CopyResult(*services_, "c:\\" + name, "a:" + name), 0) << size;
    const std::string upper = platform::dos::UpperCase(name);
    EXPECT_EQ(a().Read(upper), data) << size;
    EXPECT_EQ(dos().Stat("a:" + name)->stamp, dos().Stat("c:\\" + name)->stamp) << size;
  }
}

TEST_F(DiskServicesTest, CopyReplacesAndMakesAWritableFile) {
  WriteHostFile(c() / "src.txt", "new");
  fs::permissions(c() / "src.txt", fs::perms::owner_read);
  WriteHostFile(c() / "dst.txt", "a much longer old content");
  EXPECT_EQ(CopyResult(*services_, "src.txt", "dst.txt"), 0);
  EXPECT_EQ(ReadHostFile(c() / "dst.txt"), "new");
  EXPECT_FALSE(dos().Stat("dst.txt")->attributes & platform::dos::attr::kReadOnly);
}

TEST_F(DiskServicesTest, OrdinaryCopyFailuresAreResults) {
  WriteHostFile(c() / "src.txt", "x");
  EXPECT_EQ(CopyResult(*services_, "missing.txt", "a:missing.txt"),
            platform::doserr::kFileNotFound);
  EXPECT_FALSE(a().Exists("MISSING.TXT"));
  EXPECT_EQ(CopyResult(*services_, "c:\\no\\src.txt", "a:x"), platform::doserr::kPathNotFound);
  EXPECT_EQ(CopyResult(*services_, "src.txt", "a:\\nofolder\\src.txt"), -1);
  // The source was closed again: it can be deleted.
  dos().Delete("src.txt");
}

TEST_F(DiskServicesTest, ACopyOntoItselfThroughAnotherNameFailsAndTouchesNothing) {
  const std::string text = "kept as it is";
  WriteHostFile(c() / "longfilename.txt", text);
  fs::create_symlink("longfilename.txt", c() / "link.txt");
  const std::pair<const char*, const char*> cases[] = {{"LONGFI~1.TXT", "longfilename.txt"},
                                                       {"longfilename.txt", ".\\LONGFI~1.TXT"}};
  for (const auto& [from, to] : cases) {
    EXPECT_EQ(CopyResult(*services_, from, to), -1) << from << " " << to;
    EXPECT_EQ(ReadHostFile(c() / "longfilename.txt"), text) << from << " " << to;
  }
  // A link is an object of its own, never opened: copying it onto its target is refused.
  EXPECT_EQ(CopyResult(*services_, "link.txt", "c:\\LONGFILENAME.TXT"),
            platform::doserr::kAccessDenied);
  EXPECT_EQ(ReadHostFile(c() / "longfilename.txt"), text);
}

TEST_F(DiskServicesTest, ACopyThatFillsTheDisketteLeavesThePartialFile) {
  WriteHostFile(c() / "big.lzh", std::string(1500000, 'z'));
  EXPECT_EQ(CopyResult(*services_, "big.lzh", "a:big.lzh"), -1);
  EXPECT_EQ(a().Size("BIG.LZH"), 2847u * 512);
}

TEST_F(DiskServicesTest, NotReadyReachesTheTrapAndARetryRunsTheServiceAgain) {
  WriteHostFile(c() / "src.txt", "x");
  box().Eject();
  const int free_handles = platform::testing::FreeHandles(dos());
  int result = 99;
  EXPECT_EQ(ErrorOf([&] { services_->CopyFileKeepDate("src.txt", "a:src.txt", result); }),
            platform::rterr::kDiskNotReady);
  EXPECT_EQ(result, 99);
  int figures[4] = {};
  EXPECT_EQ(ErrorOf([&] {
              services_->DiskFreeSpace("a", figures[0], figures[1], figures[2], figures[3]);
            }),
            71);
  EXPECT_EQ(ErrorOf([&] { services_->FileExists("a:x", result); }), 71);
  EXPECT_EQ(ErrorOf([&] { services_->DirectoryExists("a:\\x", result); }), 71);
  EXPECT_EQ(dos().CurrentDrive(), 'C');
  EXPECT_EQ(platform::testing::FreeHandles(dos()), free_handles)
      << "the abandoned copy left a file open";
  box().Insert("TUESDAY");
  services_->CopyFileKeepDate("src.txt", "a:src.txt", result);
  EXPECT_EQ(result, 0);
}

TEST_F(DiskServicesTest, FreeSpaceFiguresInArgumentOrder) {
  int free = 0, total = 0, bytes = 0, sectors = 0;
  a().Write("ONE.TXT", "1");
  services_->DiskFreeSpace("a:", free, total, bytes, sectors);
  EXPECT_EQ(free, 2846);
  EXPECT_EQ(total, 2847);
  EXPECT_EQ(bytes, 512);
  EXPECT_EQ(sectors, 1);
  int upper_free = 0;
  services_->DiskFreeSpace("A", upper_free, total, bytes, sectors);
  EXPECT_EQ(upper_free, free);
  services_->DiskFreeSpace("q", free, total, bytes, sectors);
  EXPECT_EQ(sectors, -1);
}

TEST_F(DiskServicesTest, FileExistsOnlyForFilesThatOpen) {
  WriteHostFile(c() / "quelmarc.dat", "a:,ASK\r\n");
  fs::create_directories(c() / "folder");
  const std::pair<const char*, int> cases[] = {{"quelmarc.dat", kTrue},
                                               {"c:\\QUELMARC.DAT", kTrue},
                                               {"folder", 0},
                                               {"missing.dat", 0},
                                               {"q:\\x", 0},
                                               {"c:\\*.dat", 0}};
  for (const auto& [name, expected] : cases) {
    int result = 99;
    services_->FileExists(name, result);
    EXPECT_EQ(result, expected) << name;
  }
}

TEST_F(DiskServicesTest, DirectoryExistsLeavesEveryPlaceAsItWas) {
  fs::create_directories(c() / "tmp$$$");
  fs::create_directories(d() / "DATA" / "SUB");
  dos().ChangeDirectory("d:\\data\\sub");
  const std::pair<const char*, int> cases[] = {
      {"tmp$$$", kTrue}, {"\\tmp$$$", kTrue}, {"d:\\data", kTrue}, {"d:..", kTrue},
      {"nothere", 0},    {"d:\\nothere", 0},  {"c:\\", kTrue},     {"q:\\x", 0}};
  for (const auto& [path, expected] : cases) {
    int result = 99;
    services_->DirectoryExists(path, result);
    EXPECT_EQ(result, expected) << path;
    EXPECT_EQ(dos().CurrentDrive(), 'C') << path;
    EXPECT_EQ(dos().CurrentDirectory('C'), "") << path;
    EXPECT_EQ(dos().CurrentDirectory('D'), "DATA\\SUB") << path;
  }
}

}  // namespace
}  // namespace sys

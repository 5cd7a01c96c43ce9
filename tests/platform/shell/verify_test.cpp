// SPDX-License-Identifier: MIT
// DOS's verify: the `verify` command and `copy /v`, on a diskette whose medium may keep other
// bytes than it was given.
#include <gtest/gtest.h>

#include "platform/block/faulty_device.h"
#include "platform/block/image_file_device.h"
#include "platform/diskette/image_diskette.h"
#include "platform/dos/fat_drive.h"
#include "platform/dos/host_dos.h"
#include "platform/shell/interpreter.h"
#include "tests/platform/block/lent_device.h"
#include "tests/platform/shell/script_tty.h"
#include "tests/support/host_files.h"

namespace platform::testing {
namespace {

class VerifyTest : public ::testing::Test {
 protected:
  // The first sector of a fresh 1.44 MB diskette's data area: a first file's first cluster.
  static constexpr std::uint32_t kFirstData = 33;

  VerifyTest() {
    std::filesystem::create_directories(temp_.path() / "C");
    EXPECT_EQ(
        diskette::WriteBlankImage(image_file(), fat::DisketteType::k1440K, "", 7, {}).refusal(),
        "");
    std::map<char, std::unique_ptr<dos::Drive>> drives;
    drives['A'] = dos::MakeFatDrive(std::make_unique<LentDevice>(faulty_), image_file().string());
    drives['C'] = dos::MakeFolderDrive(temp_.path() / "C", false);
    dos_ = dos::MakeHostDos(std::move(drives), [this] { return calendar_.Now(); });
    interpreter_ =
        std::make_unique<shell::Interpreter>(*dos_, tty_, calendar_, timer_, shell::ProgramTable{});
  }

  std::string Run(std::string_view line) {
    tty_.written.clear();
    interpreter_->RunLine(line);
    return tty_.written;
  }
  std::string DiskFile(std::string_view path) {
    const dos::Handle handle = dos_->Open(path, dos::Access::kRead);
    std::string bytes(dos_->Stat(path)->size, '\0');
    dos_->Read(handle, bytes);
    dos_->Close(handle);
    return bytes;
  }
  std::filesystem::path image_file() const { return temp_.path() / "a.img"; }

  TempFolder temp_;
  block::ImageFileDevice image_{image_file()};
  block::FaultyDevice faulty_{image_};
  VirtualTimer timer_;
  Calendar calendar_{timer_, DateTime{2026, 12, 21, 14, 5, 0}};
  ScriptTty tty_;
  std::unique_ptr<dos::Dos> dos_;
  std::unique_ptr<shell::Interpreter> interpreter_;
};

TEST_F(VerifyTest, TheCommandShowsAndSetsTheFlagAsDosDoes) {
  const std::pair<const char*, const char*> lines[] = {
      {"verify", "VERIFY is off\r\n"}, {"verify on", ""},
      {"VERIFY", "VERIFY is on\r\n"},  {"verify sometimes", "Must specify ON or OFF\r\n"},
      {"verify", "VERIFY is on\r\n"},  {"Verify Off", ""},
      {"verify", "VERIFY is off\r\n"},
  };
  for (const auto& [line, shown] : lines) EXPECT_EQ(Run(line), shown) << line;
  Run("verify sometimes");
  EXPECT_NE(interpreter_->status(), 0);
}

struct CopyCase {
  const char* verify;  // the flag before the copy
  const char* copy;
  const char* target;
  bool asked;
};

class VerifiedCopyTest : public VerifyTest, public ::testing::WithParamInterface<CopyCase> {};

TEST_P(VerifiedCopyTest, ASectorThatKeptOtherBytesIsAWriteFaultAndRetryWritesAgain) {
  const CopyCase& c = GetParam();
  const std::string data(5000, 'v');
  WriteHostFile(temp_.path() / "C" / "DATA.BIN", data);
  Run(c.verify);
  faulty_.KeepWrongBytes(kFirstData);
  if (c.asked) tty_.Type("R");
  const std::string shown = Run(c.copy);
  const std::string question = "\r\nWrite fault error writing drive A\r\nAbort, Retry, Fail?R\r\n";
  EXPECT_EQ(shown.find(question) != std::string::npos, c.asked) << shown;
  EXPECT_NE(shown.find("1 file(s) copied"), std::string::npos) << shown;
  EXPECT_EQ(DiskFile(c.target) == data, c.asked);
  // `copy /v` leaves the flag as it found it.
  EXPECT_EQ(Run("verify"), "VERIFY is " + std::string(c.verify).substr(7) + "\r\n");
}

INSTANTIATE_TEST_SUITE_P(
    OnAndOff, VerifiedCopyTest,
    ::testing::Values(CopyCase{"verify off", "copy c:\\data.bin a:\\off.bin", "a:\\off.bin", false},
                      CopyCase{"verify off", "copy /v c:\\data.bin a:", "a:\\data.bin", true},
                      CopyCase{"verify off", "copy c:\\data.bin a:\\v.bin /V", "a:\\v.bin", true},
                      CopyCase{"verify on", "copy c:\\data.bin a:", "a:\\data.bin", true}));

TEST_F(VerifyTest, FailAtTheWriteFaultCopiesNothing) {
  WriteHostFile(temp_.path() / "C" / "DATA.BIN", std::string(5000, 'v'));
  faulty_.KeepWrongBytes(kFirstData, 10);
  tty_.Type("F");
  const std::string shown = Run("copy /v c:\\data.bin a:");
  EXPECT_NE(shown.find("Write fault error writing drive A\r\nAbort, Retry, Fail?F"),
            std::string::npos)
      << shown;
  EXPECT_NE(shown.find("0 file(s) copied"), std::string::npos) << shown;
  EXPECT_FALSE(dos_->Stat("a:\\data.bin"));
}

}  // namespace
}  // namespace platform::testing

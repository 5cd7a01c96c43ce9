// A diskette changed in the middle of a read or a write of one of its files (a fault retried
// with another diskette in the drive): the file's own diskette is asked for, and nothing is
// written to the other one.
#include <gtest/gtest.h>

#include <deque>

#include "platform/block/faulty_device.h"
#include "platform/block/image_file_device.h"
#include "platform/diskette/image_diskette.h"
#include "platform/dos/fat_drive.h"
#include "platform/dos/host_dos.h"
#include "tests/platform/dos/temp_folder.h"

namespace platform::diskette {
namespace {

namespace fs = std::filesystem;
using dos::CriticalAnswer;
using testing::ReadHostFile;

TEST(DiskChange, AnotherDisketteInTheMiddleOfAnAccessAsksForItsOwnAndFailsAsNotReady) {
  // The first data sector of a 720K diskette: 1 + 2 * 3 + 7.
  constexpr std::uint32_t kData = 14;
  for (const bool writing : {false, true}) {
    SCOPED_TRACE(writing ? "writing" : "reading");
    testing::TempFolder temp;
    const fs::path file = temp.path() / "drive.img";
    const fs::path other = temp.path() / "other.img";
    std::string problem;
    ASSERT_TRUE(WriteBlankImage(file, DisketteType::k720K, "OWN", 7, problem)) << problem;
    ASSERT_TRUE(WriteBlankImage(other, DisketteType::k720K, "OTHER", 8, problem)) << problem;
    const std::string other_bytes = ReadHostFile(other);
    block::ImageFileDevice image(file);
    auto faulty = std::make_unique<block::FaultyDevice>(image);
    block::FaultyDevice& device = *faulty;
    std::map<char, std::unique_ptr<dos::Drive>> drives;
    drives['A'] = dos::MakeFatDrive(std::move(faulty), file.string());
    auto dos = dos::MakeHostDos(std::move(drives), [] { return DateTime{2026, 12, 24, 9, 0, 0}; });
    const dos::Handle handle = dos->Create("a:\\one.bin");
    dos->Write(handle, std::string(1000, 'x'));
    dos->Seek(handle, 0, SEEK_SET);

    // The hand answers the fault with the other diskette in the drive.
    std::vector<std::string> asked;
    std::deque<CriticalAnswer> answers = {CriticalAnswer::kRetry};
    dos->SetCriticalErrorHandler([&](char letter, bool) {
      const auto awaited = dos->AwaitedVolume(letter);
      asked.push_back(awaited ? "insert " + *awaited : dos->MediumFaultText(letter).value_or(""));
      if (asked.size() == 1) fs::copy_file(other, file, fs::copy_options::overwrite_existing);
      const CriticalAnswer answer = answers.empty() ? CriticalAnswer::kFail : answers.front();
      if (!answers.empty()) answers.pop_front();
      return answer;
    });
    if (writing)
      device.FailWrites(kData);
    else
      device.FailReads(kData);
    std::string buffer(1000, '\0');
    try {
      if (writing)
        dos->Write(handle, std::string(1000, 'y'));
      else
        dos->Read(handle, buffer);
      ADD_FAILURE() << "the access went on with another diskette in the drive";
    } catch (const DosError& error) {
      EXPECT_EQ(error.code(), doserr::kNotReady);
    }
    ASSERT_GE(asked.size(), 2u);
    EXPECT_EQ(asked[0], "General failure");
    EXPECT_EQ(asked[1], "insert OWN");
    EXPECT_TRUE(ReadHostFile(file) == other_bytes) << "the other diskette was written to";
  }
}

}  // namespace
}  // namespace platform::diskette

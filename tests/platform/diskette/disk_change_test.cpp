// SPDX-License-Identifier: MIT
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
#include "tests/support/error_of.h"
#include "tests/support/host_files.h"

namespace platform::diskette {
namespace {

namespace fs = std::filesystem;
constexpr auto* ErrorOf = &testing::ErrorOf<DosError>;
using dos::CriticalAnswer;
using testing::ReadHostFile;

// Two blank 720K images in a folder of their own: the drive's own diskette, and another one
// that the hand puts in its place.
struct OwnAndOther {
  OwnAndOther()
      : refused(WriteBlankImage(file, fat::DisketteType::k720K, "OWN", 7, {}).refusal() +
                WriteBlankImage(other, fat::DisketteType::k720K, "OTHER", 8, {}).refusal()),
        other_bytes(ReadHostFile(other)) {}
  testing::TempFolder temp;
  const fs::path file = temp.path() / "drive.img";
  const fs::path other = temp.path() / "other.img";
  const std::string refused;  // "" when both were made
  const std::string other_bytes;
};

TEST(DiskChange, AnotherDisketteInTheMiddleOfAnAccessAsksForItsOwnAndFailsAsNotReady) {
  // The first data sector of a 720K diskette: 1 + 2 * 3 + 7.
  constexpr std::uint32_t kData = 14;
  for (const bool writing : {false, true}) {
    SCOPED_TRACE(writing ? "writing" : "reading");
    const OwnAndOther images;
    ASSERT_EQ(images.refused, "");
    const fs::path& file = images.file;
    const fs::path& other = images.other;
    const std::string& other_bytes = images.other_bytes;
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
    EXPECT_EQ(ErrorOf([&] {
                if (writing)
                  dos->Write(handle, std::string(1000, 'y'));
                else
                  dos->Read(handle, buffer);
              }),
              doserr::kNotReady)
        << "the access went on with another diskette in the drive";
    ASSERT_GE(asked.size(), 2u);
    EXPECT_EQ(asked[0], "General failure");
    EXPECT_EQ(asked[1], "insert OWN");
    EXPECT_TRUE(ReadHostFile(file) == other_bytes) << "the other diskette was written to";
  }
}

// One image file as the drive: another diskette put in while a file is open asks for the file's
// own, and the own one put back unchanged is taken, so the file goes on where it was.
TEST(DiskChange, TheOwnDisketteTakenOutAndPutBackIsTakenAgain) {
  const OwnAndOther images;
  ASSERT_EQ(images.refused, "");
  const fs::path& file = images.file;
  const fs::path& other = images.other;
  const std::string& other_bytes = images.other_bytes;
  std::map<char, std::unique_ptr<dos::Drive>> drives;
  drives['A'] = dos::MakeFatDrive(std::make_unique<block::ImageFileDevice>(file), file.string());
  auto dos = dos::MakeHostDos(std::move(drives), [] { return DateTime{2026, 12, 24, 9, 0, 0}; });
  const dos::Handle handle = dos->Create("a:\\one.txt");
  dos->Write(handle, std::string_view("first "));
  const std::string own_bytes = ReadHostFile(file);
  fs::copy_file(other, file, fs::copy_options::overwrite_existing);

  std::vector<std::string> asked;
  dos->SetCriticalErrorHandler([&](char letter, bool) {
    asked.push_back(dos->AwaitedVolume(letter).value_or("?"));
    testing::WriteHostFile(file, own_bytes);  // the hand puts the own diskette back
    return asked.size() == 1 ? CriticalAnswer::kRetry : CriticalAnswer::kFail;
  });
  EXPECT_NO_THROW(dos->Write(handle, std::string_view("second")));
  dos->Close(handle);
  EXPECT_EQ(asked, std::vector<std::string>{"OWN"});

  const dos::Handle again = dos->Open("a:\\one.txt", dos::Access::kRead);
  std::string text(20, '\0');
  text.resize(dos->Read(again, text));
  dos->Close(again);
  EXPECT_EQ(text, "first second");
  EXPECT_EQ(ReadHostFile(other), other_bytes);
}

}  // namespace
}  // namespace platform::diskette

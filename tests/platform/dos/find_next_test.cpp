// SPDX-License-Identifier: MIT
// A search walked a part at a time (FindNext) gives what Find gives, on a host folder and on a
// FAT diskette, and an entry made or removed in the middle of it moves no other entry: none is
// given twice or passed over.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "platform/block/image_file_device.h"
#include "platform/dos/fat_drive.h"
#include "platform/dos/host_dos.h"
#include "platform/fat/diskette_kind.h"
#include "platform/fat/format.h"
#include "tests/support/host_files.h"

namespace platform::dos {
namespace {

namespace fs = std::filesystem;

class FindNextTest : public ::testing::Test {
 protected:
  FindNextTest() {
    fs::create_directories(temp_.path() / "C");
    const fat::DisketteKind& kind = fat::KindOf(fat::DisketteType::k1440K);
    const fs::path image = temp_.path() / "a.img";
    block::CreateImageFile(image, kind.TotalSectors());
    auto device = std::make_unique<block::ImageFileDevice>(image);
    fat::Format(*device, {&kind, "", 1, {}});
    std::map<char, std::unique_ptr<Drive>> drives;
    drives['A'] = MakeFatDrive(std::move(device), image.string());
    drives['C'] = MakeFolderDrive(temp_.path() / "C", false);
    dos_ = MakeHostDos(std::move(drives), [] { return DateTime{2026, 12, 21, 10, 30, 0}; });
  }

  // DATA with thirty files and a folder, one file of them deleted again (a free slot on FAT).
  void MakeFolder(char drive) {
    const std::string data = std::string(1, drive) + ":\\DATA\\";
    dos_->MakeDirectory(std::string(1, drive) + ":\\DATA");
    dos_->MakeDirectory(data + "SUB");
    for (int i = 0; i < 31; ++i) {
      dos_->Close(dos_->Create(data + "F" + std::to_string(10 + i) + ".TXT"));
    }
    dos_->Delete(data + "F12.TXT");
  }

  static std::vector<std::string> Names(const std::vector<DirEntry>& entries) {
    std::vector<std::string> names;
    for (const DirEntry& entry : entries) names.push_back(entry.name);
    return names;
  }

  testing::TempFolder temp_;
  std::unique_ptr<Dos> dos_;
};

TEST_F(FindNextTest, APartAtATimeGivesEveryEntryOnceWhateverComesAndGoesMeanwhile) {
  // What happens after the first part, given the last name that part gave.
  const struct {
    const char* what;
    std::function<void(Dos&, const std::string& data, const std::string& last)> change;
  } changes[] = {
      {"nothing", [](Dos&, const std::string&, const std::string&) {}},
      {"a file made",
       [](Dos& dos, const std::string& data, const std::string&) {
         dos.Close(dos.Create(data + "A0.TXT"));
         dos.Close(dos.Create(data + "Z9.TXT"));
       }},
      {"the first file deleted",
       [](Dos& dos, const std::string& data, const std::string&) { dos.Delete(data + "F10.TXT"); }},
      {"the last given deleted",
       [](Dos& dos, const std::string& data, const std::string& last) {
         if (!last.empty() && last != "SUB") dos.Delete(data + last);
       }},
      {"a file not yet given deleted",
       [](Dos& dos, const std::string& data, const std::string&) { dos.Delete(data + "F40.TXT"); }},
  };
  const struct {
    const char* pattern;
    std::uint8_t attributes;
  } searches[] = {{"*.*", attr::kDirectory}, {"F2?.TXT", 0}};
  for (const char drive : {'C', 'A'}) {
    for (const auto& change : changes) {
      for (const auto& search : searches) {
        for (const std::size_t most : {std::size_t{1}, std::size_t{7}, std::size_t{1000}}) {
          SCOPED_TRACE(std::string(1, drive) + ": " + change.what + ", " + search.pattern +
                       " in parts of " + std::to_string(most));
          MakeFolder(drive);
          const std::string data = std::string(1, drive) + ":\\DATA\\";
          const std::vector<std::string> before =
              Names(dos_->Find(data + search.pattern, search.attributes));
          Search walk{data + search.pattern, search.attributes};
          std::vector<std::string> given;
          for (int calls = 0; !walk.ended; ++calls) {
            ASSERT_LT(calls, 100) << "the search never ends";
            for (const DirEntry& entry : dos_->FindNext(walk, most)) given.push_back(entry.name);
            if (calls == 0) change.change(*dos_, data, given.empty() ? "" : given.back());
          }
          const std::vector<std::string> after =
              Names(dos_->Find(data + search.pattern, search.attributes));
          // Each name that was there before and after is given once, in Find's order; one that
          // came or went, at most once.
          std::vector<std::string> stayed;
          for (const std::string& name : before)
            if (std::find(after.begin(), after.end(), name) != after.end()) stayed.push_back(name);
          std::vector<std::string> given_of_stayed;
          for (const std::string& name : given) {
            if (std::find(stayed.begin(), stayed.end(), name) != stayed.end())
              given_of_stayed.push_back(name);
            EXPECT_EQ(std::count(given.begin(), given.end(), name), 1) << name;
          }
          EXPECT_EQ(given_of_stayed, stayed);
          if (change.what == std::string("nothing")) {
            EXPECT_EQ(given, before);
          }
          fs::remove_all(temp_.path() / "C" / "DATA");
          if (drive == 'A') {
            for (const DirEntry& entry : dos_->Find(data + "*.*", 0))
              dos_->Delete(data + entry.name);
            dos_->RemoveDirectory(data + "SUB");
            dos_->RemoveDirectory(std::string(1, drive) + ":\\DATA");
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace platform::dos

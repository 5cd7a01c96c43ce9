// SPDX-License-Identifier: MIT
// A fresh diskette image of one kind for a test, formatted by the volume's own code.
#pragma once

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/block/image_file_device.h"
#include "platform/fat/fat_volume.h"
#include "platform/fat/format.h"
#include "tests/support/host_files.h"

namespace platform::fat::testing {

inline std::vector<std::uint8_t> Bytes(std::string_view text) { return {text.begin(), text.end()}; }

inline std::string Text(std::span<const std::uint8_t> bytes) {
  return {bytes.begin(), bytes.end()};
}

class Image {
 public:
  explicit Image(const DisketteKind& kind, std::string_view label = "",
                 std::string name = "disk.img")
      : file_(folder_.path() / name) {
    block::CreateImageFile(file_, kind.TotalSectors());
    device_ = std::make_unique<block::ImageFileDevice>(file_);
    Format(*device_, {&kind, label, 0x12345678, {}});
    volume_ = std::make_unique<FatVolume>(*device_);
  }
  FatVolume& volume() { return *volume_; }
  block::ImageFileDevice& device() { return *device_; }
  std::string file() const { return file_.string(); }
  const std::filesystem::path& folder() const { return folder_.path(); }

  // The whole file through the volume.
  std::string ReadAll(std::string_view path) {
    const Entry entry = *volume_->Stat(path);
    std::vector<std::uint8_t> data(entry.size);
    volume_->Read(entry.ref, 0, data);
    return Text(data);
  }
  Entry WriteFile(std::string_view path, std::string_view text, Stamp stamp = {}) {
    Entry entry = volume_->Create(path, 0, stamp, false);
    const std::vector<std::uint8_t> data = Bytes(text);
    volume_->Write(entry.ref, 0, data);
    volume_->SetStamp(entry.ref, stamp);
    return volume_->At(entry.ref);
  }

 private:
  platform::testing::TempFolder folder_;
  std::filesystem::path file_;
  std::unique_ptr<block::ImageFileDevice> device_;
  std::unique_ptr<FatVolume> volume_;
};

// A DOS date and time packed as an entry holds them.
inline Stamp StampOf(int year, int month, int day, int hour, int minute, int second) {
  return {static_cast<std::uint16_t>((year - 1980) << 9 | month << 5 | day),
          static_cast<std::uint16_t>(hour << 11 | minute << 5 | second / 2)};
}

}  // namespace platform::fat::testing

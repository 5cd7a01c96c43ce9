// SPDX-License-Identifier: MIT
// The files of a box's diskette, read and written as another program would between the
// machine's calls, whichever way the box keeps its diskettes: through the FAT volume of the
// diskette's image, or in the diskette's folder. Paths are DOS paths from the root with '\' or
// '/' between names ("DATA\FILE.TXT"), found in any case; new names are made upper-case, as
// DOS makes them. Failures throw std::runtime_error.
#pragma once

#include <sys/stat.h>
#include <utime.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/block/image_file_device.h"
#include "platform/diskette/diskette_box.h"
#include "platform/dos/dos.h"
#include "platform/dos/host_time.h"
#include "platform/fat/fat_volume.h"

namespace platform::testing {

// How the tests' boxes keep their diskettes: QUELM_TEST_DISKETTES, "images" (the default) or
// "folders", as QUELM_DISKETTES names them.
inline std::string TestStoreName() {
  const char* name = std::getenv("QUELM_TEST_DISKETTES");
  const std::string store = name && *name ? name : "images";
  if (store != "images" && store != "folders")
    throw std::invalid_argument("QUELM_TEST_DISKETTES is images or folders, not " + store);
  return store;
}
inline diskette::BoxStore TestStore() {
  return TestStoreName() == "folders" ? diskette::BoxStore::kFolders : diskette::BoxStore::kImages;
}

class DisketteFiles {
 public:
  static constexpr std::int64_t kTime = 1766300000;  // 21 December 2025, an even second

  // The diskette of that label in `box`.
  DisketteFiles(const diskette::DisketteBox& box, std::string_view label) {
    const auto info = Find(box, Upper(label));
    if (box.store() == diskette::BoxStore::kFolders) {
      folder_ = box.folder() / info.folder / "files";
      return;
    }
    device_ = std::make_unique<block::ImageFileDevice>(box.folder() / info.folder);
    volume_ = std::make_unique<fat::FatVolume>(*device_);
  }

  bool Exists(std::string_view path) {
    if (volume_) return volume_->Stat(FatPath(path)).has_value();
    return std::filesystem::exists(Host(path));
  }
  std::string Read(std::string_view path) {
    if (!volume_) return Slurp(Existing(path));
    const fat::Entry entry = FatEntry(path);
    std::string bytes(entry.size, '\0');
    volume_->Read(entry.ref, 0, {reinterpret_cast<std::uint8_t*>(bytes.data()), bytes.size()});
    return bytes;
  }
  // A file of `bytes` in place of any of that name, stamped `unix_time`.
  void Write(std::string_view path, std::string_view bytes, std::int64_t unix_time = kTime) {
    if (!volume_) {
      std::ofstream(Host(path), std::ios::binary) << bytes;
      Stamp(path, unix_time);
      return;
    }
    const fat::Entry entry =
        volume_->Create(FatPath(path), fat::attr::kArchive, StampOf(unix_time), false);
    const std::size_t put = volume_->Write(
        entry.ref, 0, {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
    if (put != bytes.size()) throw std::runtime_error(std::string(path) + ": disk full");
    volume_->SetStamp(entry.ref, StampOf(unix_time));
  }
  void MakeFolder(std::string_view path) {
    if (volume_) return volume_->MakeFolder(FatPath(path), StampOf(kTime));
    std::filesystem::create_directory(Host(path));
  }
  // A file, or a folder with all it holds.
  void Remove(std::string_view path) {
    if (!volume_) {
      std::filesystem::remove_all(Existing(path));
      return;
    }
    if (!(FatEntry(path).attributes & fat::attr::kDirectory)) return volume_->Delete(FatPath(path));
    for (const std::string& name : List(path)) Remove(std::string(path) + "\\" + name);
    volume_->RemoveFolder(FatPath(path));
  }
  // Everything on the diskette.
  void Clear() {
    for (const std::string& name : List()) Remove(name);
  }
  // The names in a folder ("": the root), sorted, without "." and "..".
  std::vector<std::string> List(std::string_view folder = "") {
    std::vector<std::string> names;
    if (volume_) {
      for (const fat::Entry& entry : volume_->List(FatPath(folder)))
        if (entry.name != "." && entry.name != "..") names.push_back(entry.name);
    } else {
      for (const auto& entry : std::filesystem::directory_iterator(Existing(folder)))
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }
  // The files in a folder and all folders under it, as paths from it ("DATA\ONE.TXT").
  std::vector<std::string> AllFiles(std::string_view folder = "") {
    std::vector<std::string> files;
    for (const std::string& name : List(folder)) {
      const std::string path = folder.empty() ? name : std::string(folder) + "\\" + name;
      if (!IsFolder(path)) {
        files.push_back(path);
        continue;
      }
      for (const std::string& inside : AllFiles(path)) files.push_back(inside);
    }
    return files;
  }
  bool IsFolder(std::string_view path) {
    if (volume_) return FatEntry(path).attributes & fat::attr::kDirectory;
    return std::filesystem::is_directory(Existing(path));
  }
  std::uint64_t Size(std::string_view path) {
    if (volume_) return FatEntry(path).size;
    return std::filesystem::file_size(Existing(path));
  }
  // The modification time, seconds since the epoch.
  std::int64_t Time(std::string_view path) {
    if (volume_) {
      const fat::Stamp stamp = FatEntry(path).stamp;
      return dos::UnixOfStamp(stamp);
    }
    struct stat info {};
    if (::stat(Existing(path).c_str(), &info) != 0) throw Missing(path);
    return info.st_mtime;
  }
  void Stamp(std::string_view path, std::int64_t unix_time) {
    if (volume_) return volume_->SetStamp(FatEntry(path).ref, StampOf(unix_time));
    const struct utimbuf times { static_cast<time_t>(unix_time), static_cast<time_t>(unix_time) };
    if (::utime(Existing(path).c_str(), &times) != 0) throw Missing(path);
  }
  // A copy of a file in the host folder `into`, under its DOS name, for host tools to read.
  std::filesystem::path CopyOut(std::string_view path, const std::filesystem::path& into) {
    std::filesystem::create_directories(into);
    const std::filesystem::path copy = into / Names(path).back();
    std::ofstream(copy, std::ios::binary) << Read(path);
    return copy;
  }

 private:
  static std::string Upper(std::string_view text) {
    std::string upper(text);
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return upper;
  }
  static diskette::DisketteInfo Find(const diskette::DisketteBox& box, const std::string& label) {
    for (const auto& info : box.List())
      if (info.label == label) return info;
    throw std::runtime_error("no diskette " + label + " in " + box.folder().string());
  }
  static std::vector<std::string> Names(std::string_view path) {
    std::vector<std::string> names;
    std::string name;
    for (const char c : std::string(path) + '\\') {
      if (c != '\\' && c != '/') {
        name += c;
      } else if (!name.empty()) {
        names.push_back(std::exchange(name, ""));
      }
    }
    return names;
  }
  static std::runtime_error Missing(std::string_view path) {
    return std::runtime_error(std::string(path) + ": not on the diskette");
  }
  static std::string Slurp(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  static fat::Stamp StampOf(std::int64_t unix_time) {
    const dos::FileStamp stamp = dos::StampOfUnix(unix_time);
    return {stamp.date, stamp.time};
  }

  std::string FatPath(std::string_view path) const {
    std::string joined;
    for (const std::string& name : Names(path))
      joined += (joined.empty() ? "" : "\\") + Upper(name);
    return joined;
  }
  fat::Entry FatEntry(std::string_view path) {
    auto entry = volume_->Stat(FatPath(path));
    if (!entry) throw Missing(path);
    return *entry;
  }
  // The host path of a DOS path in the folder, each name found in any case; a name not there
  // yet is taken upper-case.
  std::filesystem::path Host(std::string_view path) const {
    std::filesystem::path host = folder_;
    for (const std::string& name : Names(path)) host /= HostName(host, Upper(name));
    return host;
  }
  static std::string HostName(const std::filesystem::path& folder, const std::string& upper) {
    if (std::filesystem::is_directory(folder))
      for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (Upper(entry.path().filename().string()) == upper)
          return entry.path().filename().string();
    return upper;
  }
  std::filesystem::path Existing(std::string_view path) const {
    std::filesystem::path host = Host(path);
    if (!std::filesystem::exists(host)) throw Missing(path);
    return host;
  }

  std::filesystem::path folder_;  // a box of folders: the diskette's root
  std::unique_ptr<block::ImageFileDevice> device_;
  std::unique_ptr<fat::FatVolume> volume_;
};

}  // namespace platform::testing

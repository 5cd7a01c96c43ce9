// SPDX-License-Identifier: MIT
#include "platform/diskette/image_diskette.h"

#include <fstream>
#include <iterator>
#include <vector>

#include "platform/block/image_file_device.h"
#include "platform/block/image_lock.h"
#include "platform/core/cp437.h"
#include "platform/diskette/side_file.h"
#include "platform/dos/dos.h"
#include "platform/dos/host_time.h"
#include "platform/dos/names.h"
#include "platform/fat/boot_sector.h"
#include "platform/fat/fat_error.h"
#include "platform/fat/fat_volume.h"
#include "platform/fat/format.h"

namespace fs = std::filesystem;

namespace platform::diskette {
namespace {

std::int64_t UnixOf(fs::file_time_type time) {
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::file_clock::to_sys(time).time_since_epoch())
      .count();
}

void CopyInto(fat::FatVolume& volume, const fs::path& from, const std::string& into) {
  for (const fs::directory_entry& item : fs::directory_iterator(from)) {
    const std::string name =
        dos::UpperCase(cp437::FromUtf8(item.path().filename().string()).value_or(""));
    const std::string path = into.empty() ? name : into + "\\" + name;
    const fat::Stamp stamp = dos::StampOfUnix(UnixOf(item.last_write_time()));
    if (item.is_directory()) {
      volume.MakeFolder(path, stamp);
      CopyInto(volume, item.path(), path);
      continue;
    }
    std::ifstream in(item.path(), std::ios::binary);
    const std::vector<char> bytes{std::istreambuf_iterator<char>(in), {}};
    const bool read_only =
        (item.status().permissions() & fs::perms::owner_write) == fs::perms::none;
    const fat::Entry entry = volume.Create(path, fat::attr::kArchive, stamp, false);
    if (volume.Write(entry.ref, 0,
                     {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()}) !=
        bytes.size())
      throw fat::FatError(fat::Errc::kDiskFull, path);
    volume.SetStamp(entry.ref, stamp);
    if (read_only) volume.SetAttributes(entry.ref, fat::attr::kArchive | fat::attr::kReadOnly);
  }
}

// Why the image's boot sector was refused, naming the field and what it holds.
std::string BootSectorWords(block::BlockDevice& device) {
  fat::Sector boot{};
  if (device.Read(0, boot) != block::Fault::kNone) return "its boot sector cannot be read";
  std::string words = fat::BootSectorProblem(boot);
  if (words.empty())
    if (const auto layout = fat::ParseBootSector(boot))
      words = std::to_string(layout->total_sectors) + " sectors in all, the image holds " +
              std::to_string(device.SectorCount());
  return std::string(fat::ErrcText(fat::Errc::kBadBootSector)) + ": " + words;
}

// Why an image to be written could not be opened.
Refusal NotOpened(const block::ImageFileDevice& device) {
  if (device.InUse()) return {device.file().string() + " " + std::string(block::kImageInUse)};
  return {std::string(fat::ErrcText(fat::Errc::kNotReady))};
}

}  // namespace

Outcome<ImageFacts> ReadImage(const fs::path& image) {
  block::ImageFileDevice device(image, block::ImageFileDevice::Use::kLook);
  if (device.Probe() != block::Fault::kNone) return Refusal{"the image cannot be read"};
  try {
    fat::FatVolume volume(device);
    volume.Mount();
    ImageFacts facts;
    facts.label = volume.Label();
    facts.serial = volume.Serial();
    if (const fat::DisketteKind* kind = volume.Kind()) facts.type = kind->type;
    return facts;
  } catch (const fat::FatError& error) {
    if (error.code() == fat::Errc::kBadBootSector) return Refusal{BootSectorWords(device)};
    return Refusal{error.what()};
  }
}

Outcome<> WriteBlankImage(const fs::path& image, fat::DisketteType type, const std::string& label,
                          std::uint32_t serial, FileStamp made) {
  const fat::DisketteKind& kind = fat::KindOf(type);
  if (block::WriteProtected(image))
    return Refusal{std::string(fat::ErrcText(fat::Errc::kWriteProtect))};
  // A new image is written beside and renamed into place, so another process never sees half
  // of it; an image that is there (or a link to one) is formatted where it is, as a diskette
  // is, keeping its permission bits and whatever links to it.
  std::error_code error;
  const bool there = fs::exists(fs::symlink_status(image, error));
  std::optional<SideFile> side;
  if (!there) {
    Outcome<SideFile> made = SideFile::Beside(image);
    if (!made) return Refusal{made.refusal()};
    side.emplace(std::move(*made));
  }
  const fs::path written = there ? image : side->path();
  // An image another program holds is never formatted under it.
  Outcome<std::shared_ptr<block::ImageLock>> lock = std::shared_ptr<block::ImageLock>();
  if (there) lock = block::ImageLock::Take(image, true);
  if (!lock) return Refusal{lock.refusal()};
  if (!block::CreateImageFile(written, kind.TotalSectors()))
    return Refusal{"cannot write " + written.string()};
  try {
    block::ImageFileDevice device(written);
    if (device.Probe() != block::Fault::kNone) throw fat::FatError(fat::Errc::kNotReady, "");
    fat::FormatRequest request;
    request.kind = &kind;
    request.label = label;
    request.serial = serial;
    request.label_stamp = made;
    fat::Format(device, request);
    if (device.Flush() != block::Fault::kNone)
      throw fat::FatError(fat::Errc::kGeneralFailure, written.string());
  } catch (const fat::FatError& error) {
    return Refusal{error.what()};
  }
  if (side)
    if (const std::error_code placed = side->PutInPlace())
      return Refusal{"cannot write " + image.string() + ": " + placed.message()};
  return {};
}

Outcome<> RelabelImage(const fs::path& image, const std::string& label) {
  block::ImageFileDevice device(image);
  try {
    if (device.Probe() != block::Fault::kNone) return NotOpened(device);
    fat::FatVolume volume(device);
    volume.SetLabel(label, dos::StampOfUnix(std::time(nullptr)));
    volume.Flush();
    return {};
  } catch (const fat::FatError& error) {
    return Refusal{error.what()};
  }
}

Outcome<> CopyFolderIntoImage(const fs::path& folder, const fs::path& image) {
  block::ImageFileDevice device(image);
  try {
    if (device.Probe() != block::Fault::kNone) return NotOpened(device);
    fat::FatVolume volume(device);
    CopyInto(volume, folder, "");
    volume.Flush();
    return {};
  } catch (const fat::FatError& error) {
    return Refusal{error.what()};
  } catch (const fs::filesystem_error& error) {
    return Refusal{error.what()};
  }
}

}  // namespace platform::diskette

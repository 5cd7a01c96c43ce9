// SPDX-License-Identifier: MIT
// How a box keeps its diskettes in its folder, behind one interface: as FAT12 image files
// (LABEL.img) or as sub-folders (diskette.ini and files/). The box asks its store for whatever
// differs between the two; everything else (labels, names, the drive's record) is the box's.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/diskette/diskette_box.h"
#include "platform/dos/drive.h"

namespace platform::diskette {

// The box folder's record of the diskette in the drive, the folders of converted diskettes and
// of those taken out of the box, and the ending of an image's name.
inline constexpr std::string_view kInsertedFile = "inserted";
inline constexpr std::string_view kConvertedFolder = "converted";
inline constexpr std::string_view kRemovedFolder = "removed";
inline constexpr std::string_view kImageExtension = ".img";

// The file or folder name in the drive's record; "" for none.
std::string ReadInserted(const std::filesystem::path& box);
// The name in the drive's record when it names an entry of the box's own folder.
std::optional<std::string> InsertedName(const std::filesystem::path& box);
// Written to a side file and renamed over the old one, so another process never reads half.
void WriteText(const std::filesystem::path& file, const std::string& text);
// A serial number for a diskette that has none.
std::uint32_t NewSerial();
// The refusal of a damaged diskette, with what is wrong with it.
BoxError Damaged(const DisketteInfo& info);

class DisketteStore {
 public:
  virtual ~DisketteStore() = default;

  virtual BoxStore kind() const = 0;
  // Whether a diskette is an image file, to be imported, exported and mounted as one.
  virtual bool KeepsImages() const = 0;
  // The ending of a diskette's name in the box's folder.
  virtual std::string_view Suffix() const = 0;
  // Whether an entry of the box's folder is one of this store's diskettes.
  virtual bool IsDiskette(const std::filesystem::path& path) const = 0;
  virtual DisketteInfo Describe(const std::filesystem::path& diskette, bool inserted) const = 0;
  // Makes (or makes anew) the diskette at `diskette` an empty one; `made` stamps its label.
  virtual void Blank(const std::filesystem::path& diskette, const std::string& label,
                     DisketteType type, std::uint32_t serial, FileStamp made) const = 0;
  // Gives a sound diskette a new label.
  virtual void Relabel(const std::filesystem::path& diskette, const DisketteInfo& info,
                       const std::string& label) const = 0;
  // A sound diskette as a volume, where the store mounts it itself (its storage keeping the
  // folder indexes in `index`); nothing where its drive mounts it (an image).
  virtual std::optional<dos::Volume> Mount(const std::filesystem::path& diskette,
                                           const DisketteInfo& info,
                                           std::shared_ptr<dos::IndexCache> index) const = 0;
  // Done each time the box is set up (CreateDefaults): the notice of what was done, if anything.
  virtual std::optional<std::string> Prepare(const std::filesystem::path&) const {
    return std::nullopt;
  }
  // Removes the side files of the store's own files in the box that no writer holds any more
  // (side_file.h).
  virtual void RemoveLeftovers(const std::filesystem::path& box) const = 0;
  // The drive that takes the box's diskettes.
  virtual std::unique_ptr<dos::Drive> MakeDrive(const DisketteBox& box) const = 0;
};

std::unique_ptr<DisketteStore> MakeImageStore();
std::unique_ptr<DisketteStore> MakeFolderStore();

// The diskettes of a box of folders in `box` made images of the same names (files, folders,
// times, label and serial kept), the drive's record led to the image, the old folders moved
// into "converted/"; the notice that says so, nothing when there were none.
std::optional<std::string> ConvertFolders(const std::filesystem::path& box);

}  // namespace platform::diskette

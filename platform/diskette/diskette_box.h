// SPDX-License-Identifier: MIT
// A box of virtual diskettes kept in a host folder, and the drive that takes one of them at
// a time. The box remembers which diskette is in the drive, so that every process that opens
// the same folder (quelm, quelm-drive in another terminal) sees the same one.
//
// Folder layout: "inserted" holds the file or folder name of the diskette in the drive (absent
// or empty: none). A box of images (the usual kind) holds each diskette as a FAT12 image file
// "LABEL.img", which emulators, mtools and `dd` to a real floppy take as it is. A box of
// folders (the old kind) holds each as a sub-folder with "diskette.ini" (type, label, serial)
// and "files/", its root directory; a box of images converts such diskettes when it is first
// used. What differs between the two is the box's store (diskette_store.h).
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos/dir_index_cache.h"
#include "platform/dos/drive.h"
#include "platform/fat/diskette_kind.h"

namespace platform::diskette {

// The box's diskettes are of the file system's kinds.
using fat::DisketteType;

// A refused box operation; what() is the message for the user.
class BoxError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

enum class BoxStore { kImages, kFolders };

struct DisketteInfo {
  std::string label;
  std::string folder;                // the image's file name, or the sub-folder's name
  std::optional<DisketteType> type;  // none when the diskette is damaged
  std::string problem;               // why it is damaged, "" when sound
  bool inserted = false;
  bool label_shared = false;  // another diskette of the box has the same label
};

class DisketteStore;

class DisketteBox {
 public:
  explicit DisketteBox(std::filesystem::path folder, BoxStore store = BoxStore::kImages);

  const std::filesystem::path& folder() const { return folder_; }
  BoxStore store() const;
  // A folder without any diskette gets the seven blank 1.44 MB day diskettes MONDAY ... SUNDAY,
  // none inserted. A box of images first converts the diskettes of the old kind it holds
  // (files, folders, times, label and serial kept; the old folders moved into "converted/")
  // and returns one line that says so.
  std::optional<std::string> CreateDefaults();
  // The image file of the diskette of that label (a box of images only).
  std::optional<std::filesystem::path> ImageOf(const std::string& label) const;
  // An image from elsewhere joins the box, after its boot sector is checked, under its label
  // (or, without one, the file's name), or under `as` when given (the copy relabelled). A box
  // diskette of that label that holds no file (a new machine's blank day diskette) gives the
  // image its place; one that holds files is kept and the image refused.
  void Import(const std::filesystem::path& image, const std::optional<std::string>& as = {});
  // A copy of the image of the diskette of that label.
  void Export(const std::string& label, const std::filesystem::path& image) const;

  // The diskettes; where several have one label, each is marked (label_shared).
  std::vector<DisketteInfo> List() const;
  // A blank diskette; the label must be new to the box.
  void Create(const std::string& label, DisketteType type);
  // A diskette is named by its label (case-insensitive), or by its file's name where several
  // have one label. Puts the diskette into the drive, ejecting any other.
  void Insert(const std::string& label);
  void Eject();
  // When the drive's record names a diskette that is not in the box (its folder was removed
  // by hand), that folder's name; the drive is then not ready.
  std::optional<std::string> MissingInserted() const;
  // The label of the diskette in the drive.
  std::optional<std::string> Inserted() const;
  // Gives the diskette in the drive a new label.
  void Relabel(const std::string& label);
  // Gives the diskette labelled `old_label` a new label, whether it is in the drive or not.
  void Rename(const std::string& old_label, const std::string& new_label);
  // Takes the diskette of that label out of the box into its folder "removed", where it can be
  // imported again; true when it was in the drive and was ejected first.
  bool Remove(const std::string& label);
  // The files of a sound diskette, read where it lies, without putting it into the drive.
  std::optional<dos::Volume> Open(const DisketteInfo& info) const;
  // Makes the diskette in the drive an empty one of `type`, with the serial number given and
  // its label stamped `made` (the machine's clock).
  void Format(DisketteType type, std::uint32_t serial, FileStamp made);
  // The diskette in the drive of a box of folders as a volume; nothing when no sound diskette
  // is inserted, and nothing in a box of images, whose drive (MakeBoxDrive) mounts the image.
  // `index`: the folder indexes its storage keeps, shared across mounts (its own without).
  std::optional<dos::Volume> Mounted(std::shared_ptr<dos::IndexCache> index = nullptr) const;

 private:
  friend std::unique_ptr<dos::Drive> MakeBoxDrive(DisketteBox& box);
  class Change;  // the box's lock for a change of its diskettes
  // Removes the side files of the box's files that writers killed while writing left.
  void RemoveLeftovers() const;
  // The diskette of that label, or (when no diskette has it) of that file or folder name; the
  // refusal of a label that several diskettes have, which names their files.
  std::optional<DisketteInfo> Find(const std::string& label) const;
  // Refuses a label another diskette than the one in `own_folder` has.
  void RefuseTaken(const std::string& label, const std::string& own_folder = "") const;
  // A path in the box's folder that nothing takes yet for a diskette labelled `label`.
  std::filesystem::path NewPlace(const std::string& label) const;
  std::optional<DisketteInfo> InsertedInfo() const;
  void Relabel(const DisketteInfo& info, const std::string& label);
  // The diskette in the drive, or the refusal that there is none.
  DisketteInfo InDrive() const;
  std::optional<DisketteInfo> DescribeEntry(const std::filesystem::path& path, bool inserted) const;
  // No diskette in the box (none is read to know it).
  bool Empty() const;
  std::filesystem::path folder_;
  std::shared_ptr<const DisketteStore> store_;
};

// The drive of a box, for the DOS file services: a box of images mounts the image in the
// drive as a FAT12 volume.
std::unique_ptr<dos::Drive> MakeBoxDrive(DisketteBox& box);

// The punctuation a label takes besides letters, digits and spaces: what DOS's LABEL takes,
// and fsck.fat accepts in a volume label.
constexpr std::string_view kLabelPunctuation = "!#$%'-@_`{}~";
// DOS volume label rules: 1 to 11 ASCII letters, digits, spaces and kLabelPunctuation;
// returned upper-case.
std::optional<std::string> NormaliseLabel(std::string_view text);
// A label of a box made before those rules: each character it may not hold (a character of
// UTF-8 counts as one) becomes '_', and it is cut to 11.
std::string MendedLabel(std::string_view text);

}  // namespace platform::diskette

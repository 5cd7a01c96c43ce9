// A box of virtual diskettes kept in a host folder, and the drive that takes one of them at
// a time. The box remembers which diskette is in the drive, so that every process that opens
// the same folder (quelm, quelm-drive in another terminal) sees the same one.
//
// Folder layout: "inserted" holds the folder name of the diskette in the drive (absent or
// empty: none); each diskette is a sub-folder with "diskette.ini" (type, label, serial) and
// "files/", its root directory.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/diskette/geometry.h"
#include "platform/dos/drive.h"

namespace platform::diskette {

// A refused box operation; what() is the message for the user.
class BoxError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct DisketteInfo {
  std::string label;
  std::string folder;                // the sub-folder's name
  std::optional<DisketteType> type;  // none when the diskette is damaged
  std::string problem;               // why it is damaged, "" when sound
  bool inserted = false;
};

class DisketteBox {
 public:
  explicit DisketteBox(std::filesystem::path folder);

  const std::filesystem::path& folder() const { return folder_; }
  // A folder without any diskette gets the seven blank 1.44 MB day diskettes MONDAY ... SUNDAY,
  // none inserted.
  void CreateDefaults();

  std::vector<DisketteInfo> List() const;
  // A blank diskette; the label must be new to the box.
  void Create(const std::string& label, DisketteType type);
  // Puts the diskette of that label (case-insensitive) into the drive, ejecting any other.
  void Insert(const std::string& label);
  void Eject();
  // When the drive's record names a diskette that is not in the box (its folder was removed
  // by hand), that folder's name; the drive is then not ready.
  std::optional<std::string> MissingInserted() const;
  // The label of the diskette in the drive.
  std::optional<std::string> Inserted() const;
  // Gives the diskette in the drive a new label.
  void Relabel(const std::string& label);
  // Makes the diskette in the drive an empty one of `type`, with a new serial number.
  void Format(DisketteType type);
  // The diskette in the drive as a volume; nothing when no sound diskette is inserted.
  std::optional<dos::Volume> Mounted() const;

 private:
  std::optional<DisketteInfo> Find(const std::string& label) const;
  std::optional<DisketteInfo> InsertedInfo() const;
  std::filesystem::path folder_;
};

// The drive of a box, for the DOS file services.
std::unique_ptr<dos::Drive> MakeBoxDrive(DisketteBox& box);

// DOS volume label rules: 1 to 11 characters, no wildcards or separators; returned upper-case.
std::optional<std::string> NormaliseLabel(std::string_view text);

}  // namespace platform::diskette

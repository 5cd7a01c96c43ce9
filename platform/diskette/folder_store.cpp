// SPDX-License-Identifier: MIT
// A box of folders: each diskette a sub-folder with "diskette.ini" (type, label, serial) and
// "files/", its root directory, mounted as a host folder with a diskette's limits.
#include <algorithm>
#include <ctime>
#include <fstream>
#include <map>
#include <sstream>

#include "platform/diskette/diskette_store.h"
#include "platform/diskette/image_diskette.h"
#include "platform/diskette/side_file.h"
#include "platform/dos/host_storage.h"
#include "platform/dos/host_time.h"

namespace fs = std::filesystem;

namespace platform::diskette {
namespace {

// Keeps each diskette as a host sub-folder, judges whether it is sound, mounts its files folder as
// a volume, and turns such sub-folders into image files. The text fields read from the info file
// feed one check, whose result decides whether a description carries a type or a problem.
// Relabelling, mounting and converting rely on that type being set, so a description has to come
// before them. The store holds no state and reads the disk at each call; only the drive keeps
// something between mounts, its folder indexes.
constexpr std::string_view kInfoFile = "diskette.ini";
constexpr std::string_view kFilesFolder = "files";

using Fields = std::map<std::string, std::string>;

// Splits at the first '=', so "label=A=B" gives the value "A=B". Lines without '=' are skipped, a
// repeated key keeps its last value, and a file that cannot be opened gives an empty map.
Fields ReadFields(const fs::path& diskette) {
  Fields fields;
  std::ifstream in(diskette / kInfoFile);
  std::string line;
  while (std::getline(in, line)) {
    // A file edited on DOS or Windows ends its lines with CR LF: the CR is no part of a value.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::size_t eq = line.find('=');
    if (eq != std::string::npos) fields[line.substr(0, eq)] = line.substr(eq + 1);
  }
  return fields;
}

// Rewrites the whole file from these three fields, so any other line in it is lost. Callers must
// pass the values they want kept.
void WriteInfo(const fs::path& diskette, const std::string& label, DisketteType type,
               std::uint32_t serial) {
  std::ostringstream text;
  text << "type=" << fat::KindOf(type).name << "\nlabel=" << label << "\nserial=" << serial << "\n";
  WriteText(diskette / kInfoFile, text.str());
}

// The serial field: a decimal number of 32 bits, nothing else.
std::optional<std::uint32_t> ParseSerial(const std::string& text) {
  if (text.empty() || text.size() > 10 || text.find_first_not_of("0123456789") != std::string::npos)
    return std::nullopt;
  // At most ten digits reach this point, so stoull cannot overflow 64 bits or throw: 9999999999 is
  // parsed and then refused below, while 4294967295 is the largest number taken.
  const unsigned long long value = std::stoull(text);
  if (value > 0xFFFFFFFFull) return std::nullopt;
  return static_cast<std::uint32_t>(value);
}

// The type of a sound diskette's folder, or what is wrong with it, naming the file and the
// field.
Outcome<DisketteType> TypeOfFolder(const fs::path& folder, const Fields& fields) {
  const std::string ini = (folder / kInfoFile).string();
  if (!fs::exists(folder / kInfoFile)) return Refusal{"no " + ini};
  const auto field = fields.find("type");
  if (field == fields.end()) return Refusal{ini + ": field type is missing"};
  const fat::DisketteKind* kind = fat::KindNamed(field->second);
  if (!kind) return Refusal{ini + ": field type: unknown type '" + field->second + "'"};
  const auto serial = fields.find("serial");
  if (serial != fields.end() && !ParseSerial(serial->second))
    return Refusal{ini + ": field serial: '" + serial->second + "' is not a number"};
  if (!fs::is_directory(folder / kFilesFolder)) return Refusal{"its files folder is missing"};
  return kind->type;
}

// The serial of a sound diskette's fields; a new one when the field is absent.
std::uint32_t SerialOf(const Fields& fields) {
  const auto serial = fields.find("serial");
  return serial == fields.end() ? NewSerial() : *ParseSerial(serial->second);
}

class FolderStore final : public DisketteStore {
 public:
  BoxStore kind() const override { return BoxStore::kFolders; }
  bool KeepsImages() const override { return false; }
  std::string_view Suffix() const override { return ""; }

  // Needs no info file: a sub-folder without one still counts, and Describe then reports it as
  // damaged. Only the two folders for diskettes no longer in use are left out.
  bool IsDiskette(const fs::path& path) const override {
    std::error_code error;
    return fs::is_directory(path, error) && path.filename() != kConvertedFolder &&
           path.filename() != kRemovedFolder;
  }

  DisketteInfo Describe(const fs::path& folder, bool inserted) const override {
    DisketteInfo info;
    info.folder = folder.filename().string();
    info.inserted = inserted;
    const Fields fields = ReadFields(folder);
    auto label = fields.find("label");
    info.label = label != fields.end() ? label->second : info.folder;
    const Outcome<DisketteType> type = TypeOfFolder(folder, fields);
    if (type)
      info.type = *type;
    else
      info.problem = type.refusal();
    return info;
  }

  // The stamp goes unused, since the info file has no field for it. Creating the files folder also
  // creates the diskette's own folder when it is new, which must exist before the info file is
  // written.
  void Blank(const fs::path& diskette, const std::string& label, DisketteType type,
             std::uint32_t serial, FileStamp) const override {
    fs::remove_all(diskette / kFilesFolder);
    fs::create_directories(diskette / kFilesFolder);
    WriteInfo(diskette, label, type, serial);
  }

  void Relabel(const fs::path& diskette, const DisketteInfo& info,
               const std::string& label) const override {
    // The file is written anew, so type and serial are carried over. A diskette that had no serial
    // gets a lasting one here.
    WriteInfo(diskette, label, *info.type, SerialOf(ReadFields(diskette)));
  }

  std::optional<dos::Volume> Mount(const fs::path& diskette, const DisketteInfo& info,
                                   std::shared_ptr<dos::IndexCache> index) const override {
    std::error_code error;
    dos::Volume volume;
    const fs::path root = fs::canonical(diskette / kFilesFolder, error);
    if (error) return std::nullopt;
    const fat::Layout figures = fat::KindOf(*info.type).layout();
    volume.layout = dos::DiskLayout{
        static_cast<int>(block::kSectorBytes), static_cast<int>(figures.sectors_per_cluster),
        static_cast<int>(figures.clusters), static_cast<int>(figures.root_entries)};
    volume.label = info.label;
    const Fields fields = ReadFields(diskette);
    const auto serial = fields.find("serial");
    if (serial != fields.end()) volume.serial = ParseSerial(serial->second).value_or(0);
    // Joins path and serial, so a diskette formatted in the same place with another serial is a
    // different volume: "/box/A/files#7" becomes "/box/A/files#8".
    volume.identity = root.string() + "#" + std::to_string(volume.serial);
    volume.removable = true;
    volume.storage = dos::MakeHostStorage(
        {root, volume.layout, !volume.label.empty(), true, true, std::move(index)});
    return volume;
  }

  // Each diskette's diskette.ini is written through a side file in its folder.
  void RemoveLeftovers(const fs::path& box) const override {
    std::error_code error;
    for (const fs::directory_entry& item : fs::directory_iterator(box, error))
      if (IsDiskette(item.path()))
        RemoveLeftoverSideFiles(item.path(),
                                [](std::string_view name) { return name == kInfoFile; });
  }

  std::unique_ptr<dos::Drive> MakeDrive(const DisketteBox& box) const override;
};

// Mounts the folder of the diskette in the drive at every look.
class FolderBoxDrive final : public dos::Drive {
 public:
  // Holds only a reference, so the box must outlive the drive.
  explicit FolderBoxDrive(const DisketteBox& box) : box_(box) {}
  std::optional<dos::Volume> Mount() override { return box_.Mounted(index_); }

 private:
  const DisketteBox& box_;
  // The indexes of the diskettes' folders, kept across the storages of each mount.
  const std::shared_ptr<dos::IndexCache> index_ = std::make_shared<dos::IndexCache>();
};

std::unique_ptr<dos::Drive> FolderStore::MakeDrive(const DisketteBox& box) const {
  return std::make_unique<FolderBoxDrive>(box);
}

}  // namespace

std::unique_ptr<DisketteStore> MakeFolderStore() { return std::make_unique<FolderStore>(); }

std::optional<std::string> ConvertFolders(const fs::path& box) {
  // The folders are gathered before any is moved, because the loop below changes the directory
  // being listed. Sorting them makes the order of work and of the names in the notice independent
  // of the host.
  std::vector<fs::path> old;
  std::error_code error;
  for (const fs::directory_entry& item : fs::directory_iterator(box, error))
    if (item.is_directory() && fs::exists(item.path() / kInfoFile)) old.push_back(item.path());
  if (old.empty()) return std::nullopt;
  std::sort(old.begin(), old.end());
  const std::string inserted = ReadInserted(box);
  const FolderStore folders;
  std::string names;
  std::string mended;  // the labels given '_' for characters a label may not hold
  for (const fs::path& folder : old) {
    const DisketteInfo info = folders.Describe(folder, false);
    // Stops at the first damaged diskette. Those before it are already converted and moved away,
    // so a later call finds only the rest.
    if (!info.type) throw Damaged(info);
    // The ending is appended, not swapped for an existing one: "A.B" becomes "A.B.img".
    fs::path image = box / (folder.filename().string() + std::string(kImageExtension));
    const std::optional<std::string> sound = NormaliseLabel(info.label);
    const std::string label = sound ? *sound : MendedLabel(info.label);
    if (!sound) mended += " '" + info.label + "' is " + label + " now;";
    Outcome<> made = WriteBlankImage(image, *info.type, label, SerialOf(ReadFields(folder)),
                                     dos::StampOfUnix(std::time(nullptr)));
    if (made) made = CopyFolderIntoImage(folder / kFilesFolder, image);
    if (!made) {
      // Removes the half-made image while the folder still stands in its place. The error code
      // keeps a failed removal from throwing in place of the refusal.
      fs::remove(image, error);
      throw BoxError("cannot convert diskette " + info.label + ": " + made.refusal());
    }
    fs::create_directories(box / kConvertedFolder);
    // Moved only once the image is complete, so the files are never without a full copy.
    fs::rename(folder, box / kConvertedFolder / folder.filename());
    if (inserted == folder.filename())
      WriteText(box / kInsertedFile, image.filename().string() + "\n");
    names += (names.empty() ? "" : " ") + label;
  }
  if (!mended.empty())
    mended = "; a label takes no such characters:" + mended.substr(0, mended.size() - 1);
  return "The diskettes of " + box.string() + " are disk images now (" + names +
         "); the old folders are in " + (box / kConvertedFolder).string() + mended;
}

}  // namespace platform::diskette

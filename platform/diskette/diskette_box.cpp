// SPDX-License-Identifier: MIT
#include "platform/diskette/diskette_box.h"

#include <fstream>
#include <map>
#include <mutex>
#include <random>
#include <sstream>

#include "platform/block/image_file_device.h"
#include "platform/diskette/image_diskette.h"
#include "platform/dos/fat_drive.h"
#include "platform/dos/host_storage.h"
#include "platform/dos/names.h"

namespace fs = std::filesystem;

namespace platform::diskette {
namespace {

constexpr std::string_view kInsertedFile = "inserted";
constexpr std::string_view kInfoFile = "diskette.ini";
constexpr std::string_view kFilesFolder = "files";
constexpr std::string_view kImageExtension = ".img";
constexpr std::string_view kConvertedFolder = "converted";
constexpr std::array<std::string_view, 7> kDayLabels = {
    "MONDAY", "TUESDAY", "WEDNESDAY", "THURSDAY", "FRIDAY", "SATURDAY", "SUNDAY"};

using Fields = std::map<std::string, std::string>;

Fields ReadFields(const fs::path& file) {
  Fields fields;
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line)) {
    const std::size_t eq = line.find('=');
    if (eq != std::string::npos) fields[line.substr(0, eq)] = line.substr(eq + 1);
  }
  return fields;
}

// Written to a side file and renamed over the old one, so another process never reads half.
void WriteText(const fs::path& file, const std::string& text) {
  const fs::path temporary = file.string() + ".new";
  {
    std::ofstream out(temporary, std::ios::trunc);
    out << text;
    if (!out) throw BoxError("cannot write " + file.string());
  }
  fs::rename(temporary, file);
}

void WriteInfo(const fs::path& diskette, const std::string& label, DisketteType type,
               std::uint32_t serial) {
  std::ostringstream text;
  text << "type=" << fat::KindOf(type).name << "\nlabel=" << label << "\nserial=" << serial << "\n";
  WriteText(diskette / kInfoFile, text.str());
}

std::uint32_t NewSerial() {
  std::random_device device;
  return device();
}

// The serial field: a decimal number of 32 bits, nothing else.
std::optional<std::uint32_t> ParseSerial(const std::string& text) {
  if (text.empty() || text.size() > 10 || text.find_first_not_of("0123456789") != std::string::npos)
    return std::nullopt;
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

bool IsImageName(const fs::path& path) {
  return dos::UpperCase(path.extension().string()) == dos::UpperCase(kImageExtension);
}

DisketteInfo DescribeImage(const fs::path& image, bool inserted) {
  DisketteInfo info;
  info.folder = image.filename().string();
  info.inserted = inserted;
  info.label = image.stem().string();
  const auto facts = ReadImage(image);
  if (!facts) {
    info.problem = facts.refusal();
    return info;
  }
  if (!facts->label.empty()) info.label = facts->label;
  info.type = facts->type;
  if (!info.type) info.problem = kNoDisketteKind;
  return info;
}

DisketteInfo Describe(const fs::path& folder, bool inserted) {
  DisketteInfo info;
  info.folder = folder.filename().string();
  info.inserted = inserted;
  const Fields fields = ReadFields(folder / kInfoFile);
  auto label = fields.find("label");
  info.label = label != fields.end() ? label->second : info.folder;
  const Outcome<DisketteType> type = TypeOfFolder(folder, fields);
  if (type)
    info.type = *type;
  else
    info.problem = type.refusal();
  return info;
}

// The serial of a sound diskette's fields; a new one when the field is absent.
std::uint32_t SerialOf(const Fields& fields) {
  const auto serial = fields.find("serial");
  return serial == fields.end() ? NewSerial() : *ParseSerial(serial->second);
}

std::string ReadInserted(const fs::path& box) {
  std::ifstream in(box / kInsertedFile);
  std::string name;
  std::getline(in, name);
  return name;
}

}  // namespace

std::optional<std::string> NormaliseLabel(std::string_view text) {
  if (text.empty() || text.size() > 11) return std::nullopt;
  for (unsigned char c : text)
    if (c < 32 ||
        std::string_view("*?/\\|.,;:+=<>[]\"").find(static_cast<char>(c)) != std::string_view::npos)
      return std::nullopt;
  return dos::UpperCase(text);
}

DisketteBox::DisketteBox(fs::path folder, BoxStore store)
    : folder_(std::move(folder)), store_(store) {}

std::optional<std::string> DisketteBox::CreateDefaults() {
  fs::create_directories(folder_);
  std::optional<std::string> notice;
  if (store_ == BoxStore::kImages) notice = ConvertFolders();
  if (Empty())
    for (std::string_view day : kDayLabels) Create(std::string(day), DisketteType::k1440K);
  return notice;
}

std::optional<std::string> DisketteBox::ConvertFolders() {
  std::vector<fs::path> old;
  std::error_code error;
  for (const fs::directory_entry& item : fs::directory_iterator(folder_, error))
    if (item.is_directory() && fs::exists(item.path() / kInfoFile)) old.push_back(item.path());
  if (old.empty()) return std::nullopt;
  std::sort(old.begin(), old.end());
  const std::string inserted = ReadInserted(folder_);
  std::string names;
  for (const fs::path& folder : old) {
    const DisketteInfo info = Describe(folder, false);
    if (!info.type) throw BoxError("diskette " + info.label + " is damaged: " + info.problem);
    const Fields fields = ReadFields(folder / kInfoFile);
    fs::path image = folder_ / (folder.filename().string() + std::string(kImageExtension));
    Outcome<> made = WriteBlankImage(image, *info.type, info.label, SerialOf(fields));
    if (made) made = CopyFolderIntoImage(folder / kFilesFolder, image);
    if (!made) {
      fs::remove(image, error);
      throw BoxError("cannot convert diskette " + info.label + ": " + made.refusal());
    }
    fs::create_directories(folder_ / kConvertedFolder);
    fs::rename(folder, folder_ / kConvertedFolder / folder.filename());
    if (inserted == folder.filename())
      WriteText(folder_ / kInsertedFile, image.filename().string() + "\n");
    names += (names.empty() ? "" : " ") + info.label;
  }
  return "The diskettes of " + folder_.string() + " are disk images now (" + names +
         "); the old folders are in " + (folder_ / kConvertedFolder).string();
}

bool DisketteBox::IsDiskette(const fs::path& path) const {
  std::error_code error;
  if (store_ == BoxStore::kImages) return fs::is_regular_file(path, error) && IsImageName(path);
  return fs::is_directory(path, error) && path.filename() != kConvertedFolder;
}

std::optional<DisketteInfo> DisketteBox::DescribeEntry(const fs::path& path, bool inserted) const {
  if (!IsDiskette(path)) return std::nullopt;
  if (store_ == BoxStore::kImages) return DescribeImage(path, inserted);
  return Describe(path, inserted);
}

bool DisketteBox::Empty() const {
  std::error_code error;
  for (const fs::directory_entry& item : fs::directory_iterator(folder_, error))
    if (IsDiskette(item.path())) return false;
  return true;
}

std::vector<DisketteInfo> DisketteBox::List() const {
  std::vector<DisketteInfo> list;
  const std::string inserted = ReadInserted(folder_);
  std::error_code error;
  for (const fs::directory_entry& item : fs::directory_iterator(folder_, error))
    if (auto info = DescribeEntry(item.path(), item.path().filename() == inserted))
      list.push_back(std::move(*info));
  // The day diskettes first, in the order of the week, then the others by name.
  const auto rank = [](const DisketteInfo& info) {
    const auto day = std::find(kDayLabels.begin(), kDayLabels.end(), info.label);
    return std::pair(day - kDayLabels.begin(), info.folder);
  };
  std::sort(list.begin(), list.end(),
            [&](const DisketteInfo& a, const DisketteInfo& b) { return rank(a) < rank(b); });
  return list;
}

std::optional<DisketteInfo> DisketteBox::Find(const std::string& label) const {
  const std::string wanted = dos::UpperCase(label);
  for (DisketteInfo& info : List())
    if (dos::UpperCase(info.label) == wanted) return info;
  return std::nullopt;
}

void DisketteBox::Create(const std::string& label, DisketteType type) {
  const auto normal = NormaliseLabel(label);
  if (!normal)
    throw BoxError("invalid label '" + label + "' (1 to 11 characters, no * ? . , : \\)");
  if (Find(*normal)) throw BoxError("the box already holds a diskette labelled " + *normal);
  const std::string suffix = store_ == BoxStore::kImages ? std::string(kImageExtension) : "";
  std::string name = *normal;
  for (int n = 2; fs::exists(folder_ / (name + suffix)); ++n)
    name = *normal + "-" + std::to_string(n);
  const fs::path diskette = folder_ / (name + suffix);
  if (store_ == BoxStore::kImages) {
    fs::create_directories(folder_);
    const Outcome<> made = WriteBlankImage(diskette, type, *normal, NewSerial());
    if (!made) throw BoxError(made.refusal());
    return;
  }
  fs::create_directories(diskette / kFilesFolder);
  WriteInfo(diskette, *normal, type, NewSerial());
}

std::optional<fs::path> DisketteBox::ImageOf(const std::string& label) const {
  const auto info = Find(label);
  if (!info || store_ != BoxStore::kImages) return std::nullopt;
  return folder_ / info->folder;
}

void DisketteBox::Import(const fs::path& image) {
  if (store_ != BoxStore::kImages) throw BoxError("a box of folders takes no images");
  const auto facts = ReadImage(image);
  if (!facts || !facts->type)
    throw BoxError(image.string() + " is no diskette image: " +
                   (facts ? std::string(kNoDisketteKind) : facts.refusal()));
  const std::string label = facts->label.empty() ? image.stem().string() : facts->label;
  const auto normal = NormaliseLabel(label);
  if (!normal) throw BoxError("the image's name '" + label + "' is no diskette label");
  if (Find(*normal)) throw BoxError("the box already holds a diskette labelled " + *normal);
  std::string name = *normal;
  for (int n = 2; fs::exists(folder_ / (name + std::string(kImageExtension))); ++n)
    name = *normal + "-" + std::to_string(n);
  const fs::path target = folder_ / (name + std::string(kImageExtension));
  const fs::path temporary = target.string() + ".new";
  std::error_code error;
  fs::copy_file(image, temporary, fs::copy_options::overwrite_existing, error);
  if (error) throw BoxError("cannot copy " + image.string() + ": " + error.message());
  fs::rename(temporary, target);
}

void DisketteBox::Export(const std::string& label, const fs::path& image) const {
  const auto from = ImageOf(label);
  if (!from) throw BoxError("no diskette image labelled " + dos::UpperCase(label) + " in the box");
  std::error_code error;
  fs::copy_file(*from, image, fs::copy_options::overwrite_existing, error);
  if (error) throw BoxError("cannot write " + image.string() + ": " + error.message());
}

void DisketteBox::Insert(const std::string& label) {
  const auto info = Find(label);
  if (!info) throw BoxError("no diskette labelled " + dos::UpperCase(label) + " in the box");
  if (!info->problem.empty())
    throw BoxError("diskette " + info->label + " is damaged: " + info->problem);
  WriteText(folder_ / kInsertedFile, info->folder + "\n");
}

void DisketteBox::Eject() {
  std::error_code error;
  fs::remove(folder_ / kInsertedFile, error);
}

std::optional<DisketteInfo> DisketteBox::InsertedInfo() const {
  const std::string name = ReadInserted(folder_);
  if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..")
    return std::nullopt;
  return DescribeEntry(folder_ / name, true);
}

std::optional<std::string> DisketteBox::MissingInserted() const {
  const std::string name = ReadInserted(folder_);
  if (name.empty() || InsertedInfo()) return std::nullopt;
  return name;
}

std::optional<std::string> DisketteBox::Inserted() const {
  auto info = InsertedInfo();
  if (!info) return std::nullopt;
  return info->label;
}

void DisketteBox::Relabel(const std::string& label) {
  const auto normal = NormaliseLabel(label);
  if (!normal)
    throw BoxError("invalid label '" + label + "' (1 to 11 characters, no * ? . , : \\)");
  const auto info = InsertedInfo();
  if (!info) throw BoxError("no diskette in the drive");
  if (!info->type) throw BoxError("diskette " + info->label + " is damaged: " + info->problem);
  const auto other = Find(*normal);
  if (other && other->folder != info->folder)
    throw BoxError("the box already holds a diskette labelled " + *normal);
  if (store_ == BoxStore::kImages) {
    const Outcome<> relabelled = RelabelImage(folder_ / info->folder, *normal);
    if (!relabelled) throw BoxError(relabelled.refusal());
    return;
  }
  WriteInfo(folder_ / info->folder, *normal, *info->type,
            SerialOf(ReadFields(folder_ / info->folder / kInfoFile)));
}

void DisketteBox::Format(DisketteType type, std::uint32_t serial) {
  const auto info = InsertedInfo();
  if (!info) throw BoxError("no diskette in the drive");
  const fs::path diskette = folder_ / info->folder;
  if (store_ == BoxStore::kImages) {
    const Outcome<> made = WriteBlankImage(diskette, type, info->label, serial);
    if (!made) throw BoxError(made.refusal());
    return;
  }
  fs::remove_all(diskette / kFilesFolder);
  fs::create_directories(diskette / kFilesFolder);
  WriteInfo(diskette, info->label, type, NewSerial());
}

std::optional<dos::Volume> DisketteBox::Mounted(std::shared_ptr<dos::IndexCache> index) const {
  if (store_ == BoxStore::kImages) return std::nullopt;
  const auto info = InsertedInfo();
  if (!info || !info->type) return std::nullopt;
  const fs::path diskette = folder_ / info->folder;
  std::error_code error;
  dos::Volume volume;
  const fs::path root = fs::canonical(diskette / kFilesFolder, error);
  if (error) return std::nullopt;
  const fat::Layout figures = fat::KindOf(*info->type).layout();
  volume.layout = dos::DiskLayout{
      static_cast<int>(block::kSectorBytes), static_cast<int>(figures.sectors_per_cluster),
      static_cast<int>(figures.clusters), static_cast<int>(figures.root_entries)};
  volume.label = info->label;
  const Fields fields = ReadFields(diskette / kInfoFile);
  const auto serial = fields.find("serial");
  if (serial != fields.end()) volume.serial = ParseSerial(serial->second).value_or(0);
  volume.identity = root.string() + "#" + std::to_string(volume.serial);
  volume.removable = true;
  volume.storage = dos::MakeHostStorage(
      {root, volume.layout, !volume.label.empty(), true, true, std::move(index)});
  return volume;
}

namespace {

class BoxDrive final : public dos::Drive {
 public:
  explicit BoxDrive(DisketteBox& box) : box_(box) {}

  std::optional<dos::Volume> Mount() override {
    if (box_.store() == BoxStore::kFolders) return box_.Mounted(index_);
    std::lock_guard lock(mutex_);
    current_ = nullptr;
    const std::string name = ReadInserted(box_.folder());
    if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..")
      return std::nullopt;
    // Each image keeps its own drive across swaps: a diskette taken out and put back
    // unchanged is the same medium, and its files' identities stay.
    auto& image = images_[name];
    if (!image) {
      const fs::path file = box_.folder() / name;
      image = dos::MakeFatDrive(std::make_unique<block::ImageFileDevice>(file), file.string());
      image->AskFaultsWith(question_);
    }
    current_ = image.get();
    return image->Mount();
  }

  std::optional<dos::MediumFault> Unusable() override {
    std::lock_guard lock(mutex_);
    return current_ ? current_->Unusable() : std::nullopt;
  }

  void AskFaultsWith(dos::FaultQuestion question) override {
    std::lock_guard lock(mutex_);
    question_ = std::move(question);
    for (auto& [name, image] : images_) image->AskFaultsWith(question_);
  }

 private:
  DisketteBox& box_;
  // The indexes of a box of folders' diskettes, kept across the storages of each mount.
  const std::shared_ptr<dos::IndexCache> index_ = std::make_shared<dos::IndexCache>();
  std::mutex mutex_;
  dos::FaultQuestion question_;
  std::map<std::string, std::unique_ptr<dos::Drive>> images_;
  dos::Drive* current_ = nullptr;  // the image's drive at the last look
};

}  // namespace

std::unique_ptr<dos::Drive> MakeBoxDrive(DisketteBox& box) {
  return std::make_unique<BoxDrive>(box);
}

}  // namespace platform::diskette

// SPDX-License-Identifier: MIT
#include "platform/diskette/diskette_box.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <ctime>
#include <fstream>
#include <map>
#include <random>

#include "platform/block/image_file_device.h"
#include "platform/block/image_lock.h"
#include "platform/diskette/diskette_store.h"
#include "platform/diskette/image_diskette.h"
#include "platform/diskette/side_file.h"
#include "platform/dos/fat_drive.h"
#include "platform/dos/host_time.h"
#include "platform/dos/names.h"
#include "platform/fat/fat_error.h"

namespace fs = std::filesystem;

namespace platform::diskette {
namespace {

constexpr std::array<std::string_view, 7> kDayLabels = {
    "MONDAY", "TUESDAY", "WEDNESDAY", "THURSDAY", "FRIDAY", "SATURDAY", "SUNDAY"};

// The label as the box keeps it, or the refusal of one that breaks the rules.
std::string CheckedLabel(const std::string& label) {
  const auto normal = NormaliseLabel(label);
  if (!normal)
    throw BoxError("invalid label '" + label +
                   "' (1 to 11 of the ASCII letters, digits, spaces and " +
                   std::string(kLabelPunctuation) + ")");
  return *normal;
}

// Whether the volume holds no file or folder in its root.
bool HoldsNothing(dos::Storage& storage) {
  const auto root = storage.Walk({});
  if (!root.ok()) return false;
  const auto entries = storage.List(root->folder);
  return entries.ok() && entries->empty();
}

}  // namespace

// Holds the box for one change of its diskettes' labels or places (new, import, relabel,
// remove), so that two processes (two quelm-drive, or quelm's panel) never both find a label
// free and both take it, or both the same place in "removed": a lock on the box's folder
// itself, which every process opens alike. The side files killed writers left go first.
class DisketteBox::Change {
 public:
  explicit Change(const DisketteBox& box)
      : fd_(::open(box.folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    if (fd_ < 0) throw BoxError("cannot open the box " + box.folder_.string());
    while (::flock(fd_, LOCK_EX) != 0)
      if (errno != EINTR) {
        ::close(fd_);
        throw BoxError("cannot lock the box " + box.folder_.string());
      }
    box.RemoveLeftovers();
  }
  ~Change() { ::close(fd_); }
  Change(const Change&) = delete;
  Change& operator=(const Change&) = delete;

 private:
  int fd_;
};

std::string ReadInserted(const fs::path& box) {
  std::ifstream in(box / kInsertedFile);
  std::string name;
  std::getline(in, name);
  if (!name.empty() && name.back() == '\r') name.pop_back();
  return name;
}

std::optional<std::string> InsertedName(const fs::path& box) {
  std::string name = ReadInserted(box);
  if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..")
    return std::nullopt;
  return name;
}

void WriteText(const fs::path& file, const std::string& text) {
  Outcome<SideFile> side = SideFile::Beside(file);
  if (!side) throw BoxError(side.refusal());
  {
    std::ofstream out(side->path(), std::ios::trunc);
    out << text;
    out.close();
    if (!out) throw BoxError("cannot write " + file.string());
  }
  if (const std::error_code error = side->PutInPlace())
    throw BoxError("cannot write " + file.string() + ": " + error.message());
}

std::uint32_t NewSerial() {
  std::random_device device;
  return device();
}

BoxError Damaged(const DisketteInfo& info) {
  return BoxError("diskette " + info.label + " is damaged: " + info.problem);
}

bool LabelCharacter(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == ' ' ||
         kLabelPunctuation.find(c) != std::string_view::npos;
}

std::optional<std::string> NormaliseLabel(std::string_view text) {
  if (text.empty() || text.size() > 11) return std::nullopt;
  if (!std::all_of(text.begin(), text.end(), LabelCharacter)) return std::nullopt;
  return dos::UpperCase(text);
}

std::string MendedLabel(std::string_view text) {
  std::string mended;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    // A character of UTF-8 (its lead byte and the bytes 10xxxxxx after it) becomes one '_'.
    if (c >= 0x80 && c < 0xC0 && i > 0 && static_cast<unsigned char>(text[i - 1]) >= 0x80) continue;
    mended += LabelCharacter(static_cast<char>(c)) ? static_cast<char>(c) : '_';
  }
  if (mended.size() > 11) mended.resize(11);
  return dos::UpperCase(mended.empty() ? "_" : mended);
}

DisketteBox::DisketteBox(fs::path folder, BoxStore store)
    : folder_(std::move(folder)),
      store_(store == BoxStore::kImages ? MakeImageStore() : MakeFolderStore()) {}

BoxStore DisketteBox::store() const { return store_->kind(); }

std::optional<std::string> DisketteBox::CreateDefaults() {
  fs::create_directories(folder_);
  RemoveLeftovers();
  std::optional<std::string> notice = store_->Prepare(folder_);
  if (Empty())
    for (std::string_view day : kDayLabels) Create(std::string(day), DisketteType::k1440K);
  return notice;
}

std::optional<DisketteInfo> DisketteBox::DescribeEntry(const fs::path& path, bool inserted) const {
  if (!store_->IsDiskette(path)) return std::nullopt;
  return store_->Describe(path, inserted);
}

void DisketteBox::RemoveLeftovers() const {
  RemoveLeftoverSideFiles(folder_, [](std::string_view name) { return name == kInsertedFile; });
  store_->RemoveLeftovers(folder_);
}

bool DisketteBox::Empty() const {
  std::error_code error;
  for (const fs::directory_entry& item : fs::directory_iterator(folder_, error))
    if (store_->IsDiskette(item.path())) return false;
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
  std::map<std::string, int> labels;
  for (const DisketteInfo& info : list) ++labels[dos::UpperCase(info.label)];
  for (DisketteInfo& info : list) info.label_shared = labels[dos::UpperCase(info.label)] > 1;
  return list;
}

std::optional<DisketteInfo> DisketteBox::Find(const std::string& label) const {
  const std::string wanted = dos::UpperCase(label);
  std::vector<DisketteInfo> labelled;
  std::optional<DisketteInfo> named;
  for (DisketteInfo& info : List()) {
    if (dos::UpperCase(info.label) == wanted) labelled.push_back(info);
    if (dos::UpperCase(info.folder) == wanted) named = info;
  }
  if (labelled.size() == 1) return labelled.front();
  if (labelled.empty()) return named;
  std::string files;
  for (std::size_t i = 0; i < labelled.size(); ++i)
    files += (i == 0 ? "" : i + 1 == labelled.size() ? " and " : ", ") + labelled[i].folder;
  throw BoxError(std::to_string(labelled.size()) + " diskettes of the box are labelled " + wanted +
                 ", " + files + ": name one by its file, or give it another label");
}

void DisketteBox::RefuseTaken(const std::string& label, const std::string& own_folder) const {
  const std::string wanted = dos::UpperCase(label);
  for (const DisketteInfo& other : List())
    if (dos::UpperCase(other.label) == wanted && other.folder != own_folder)
      throw BoxError("the box already holds a diskette labelled " + label);
}

fs::path DisketteBox::NewPlace(const std::string& label) const {
  const std::string suffix(store_->Suffix());
  std::string name = label;
  for (int n = 2; fs::exists(folder_ / (name + suffix)); ++n)
    name = label + "-" + std::to_string(n);
  return folder_ / (name + suffix);
}

void DisketteBox::Create(const std::string& label, DisketteType type) {
  const std::string normal = CheckedLabel(label);
  fs::create_directories(folder_);
  const Change change(*this);
  RefuseTaken(normal);
  const fs::path diskette = NewPlace(normal);
  store_->Blank(diskette, normal, type, NewSerial(), dos::StampOfUnix(std::time(nullptr)));
}

std::optional<fs::path> DisketteBox::ImageOf(const std::string& label) const {
  const auto info = Find(label);
  if (!info || !store_->KeepsImages()) return std::nullopt;
  return folder_ / info->folder;
}

namespace {

// The lock of an image about to be written over, or the refusal that another program has it.
std::shared_ptr<block::ImageLock> HoldOrRefuse(const fs::path& image) {
  Outcome<std::shared_ptr<block::ImageLock>> lock = block::ImageLock::Take(image, true);
  if (!lock) throw BoxError(lock.refusal());
  return std::move(*lock);
}

}  // namespace

void DisketteBox::Import(const fs::path& image, const std::optional<std::string>& as) {
  if (!store_->KeepsImages()) throw BoxError("a box of folders takes no images");
  const auto facts = ReadImage(image);
  if (!facts || !facts->type)
    throw BoxError(image.string() + " is no diskette image: " +
                   (facts ? std::string(kNoDisketteKind) : facts.refusal()));
  std::string normal;
  if (as) {
    normal = CheckedLabel(*as);
  } else {
    const std::string label = facts->label.empty() ? image.stem().string() : facts->label;
    const auto named = NormaliseLabel(label);
    if (!named) throw BoxError("the image's name '" + label + "' is no diskette label");
    normal = *named;
  }
  // A blank diskette of the same label makes room; one with files on it is never written over.
  const Change change(*this);
  fs::path target;
  std::shared_ptr<block::ImageLock> held;  // the image replaced, while it is replaced
  if (const auto same = Find(normal)) {
    const auto volume = Open(*same);
    if (!volume || !HoldsNothing(*volume->storage))
      throw BoxError("the box already holds a diskette labelled " + normal +
                     " with files on it (--as LABEL imports the image under another label)");
    target = folder_ / same->folder;
    held = HoldOrRefuse(target);
  } else {
    target = NewPlace(normal);
  }
  // The copy is made beside, whole, and removed on every way out unless put in place.
  Outcome<SideFile> side = SideFile::Beside(target);
  if (!side) throw BoxError(side.refusal());
  std::error_code error;
  fs::copy_file(image, side->path(), fs::copy_options::overwrite_existing, error);
  if (error) throw BoxError("cannot copy " + image.string() + ": " + error.message());
  // The copy may have holes: a full host file system is told now, not at a write of a backup.
  if (!block::TakeImageSpace(side->path()))
    throw BoxError("no room on the host for " + target.string());
  if (as) {
    const Outcome<> relabelled = RelabelImage(side->path(), normal);
    if (!relabelled) throw BoxError(relabelled.refusal());
  }
  if ((error = side->PutInPlace()))
    throw BoxError("cannot write " + target.string() + ": " + error.message());
}

void DisketteBox::Export(const std::string& label, const fs::path& image) const {
  const auto from = ImageOf(label);
  if (!from) throw BoxError("no diskette image labelled " + dos::UpperCase(label) + " in the box");
  // An image there whose bits allow no write is a write-protected diskette, root or not.
  if (block::WriteProtected(image))
    throw BoxError(image.string() + ": " + std::string(fat::ErrcText(fat::Errc::kWriteProtect)));
  // A copy never goes over a diskette of the box (by its name, a link or another path), nor
  // into the box's folder, where it would be a second diskette of the label.
  std::error_code error;
  for (const DisketteInfo& info : List())
    if (fs::equivalent(image, folder_ / info.folder, error))
      throw BoxError(image.string() + " is diskette " + info.label +
                     " of the box: export writes a copy outside the box");
  const fs::path into = image.has_parent_path() ? image.parent_path() : fs::path(".");
  if (fs::equivalent(into, folder_, error))
    throw BoxError(image.string() +
                   " is in the box's folder: export writes a copy outside the box");
  std::shared_ptr<block::ImageLock> held;
  if (fs::exists(image, error)) held = HoldOrRefuse(image);
  fs::copy_file(*from, image, fs::copy_options::overwrite_existing, error);
  if (error) throw BoxError("cannot write " + image.string() + ": " + error.message());
}

void DisketteBox::Insert(const std::string& label) {
  const auto info = Find(label);
  if (!info) throw BoxError("no diskette labelled " + dos::UpperCase(label) + " in the box");
  if (!info->problem.empty()) throw Damaged(*info);
  WriteText(folder_ / kInsertedFile, info->folder + "\n");
}

void DisketteBox::Eject() {
  std::error_code error;
  fs::remove(folder_ / kInsertedFile, error);
}

std::optional<DisketteInfo> DisketteBox::InsertedInfo() const {
  const std::optional<std::string> name = InsertedName(folder_);
  if (!name) return std::nullopt;
  return DescribeEntry(folder_ / *name, true);
}

DisketteInfo DisketteBox::InDrive() const {
  auto info = InsertedInfo();
  if (!info) throw BoxError("no diskette in the drive");
  return std::move(*info);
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

void DisketteBox::Relabel(const std::string& label) { Relabel(InDrive(), label); }

void DisketteBox::Rename(const std::string& old_label, const std::string& new_label) {
  const auto info = Find(old_label);
  if (!info) throw BoxError("no diskette labelled " + dos::UpperCase(old_label) + " in the box");
  Relabel(*info, new_label);
}

void DisketteBox::Relabel(const DisketteInfo& info, const std::string& label) {
  const std::string normal = CheckedLabel(label);
  if (!info.type) throw Damaged(info);
  const Change change(*this);
  RefuseTaken(normal, info.folder);
  store_->Relabel(folder_ / info.folder, info, normal);
}

bool DisketteBox::Remove(const std::string& label) {
  const Change change(*this);
  const auto info = Find(label);
  if (!info) throw BoxError("no diskette labelled " + dos::UpperCase(label) + " in the box");
  if (info->inserted) Eject();
  const fs::path entry = folder_ / info->folder;
  const fs::path removed = folder_ / kRemovedFolder;
  fs::create_directories(removed);
  fs::path place = removed / info->folder;
  for (int n = 2; fs::exists(place); ++n)
    place =
        removed / (entry.stem().string() + "-" + std::to_string(n) + entry.extension().string());
  std::error_code error;
  fs::rename(entry, place, error);
  if (error) throw BoxError("cannot take " + info->label + " out of the box: " + error.message());
  return info->inserted;
}

std::optional<dos::Volume> DisketteBox::Open(const DisketteInfo& info) const {
  if (!info.type) return std::nullopt;
  const fs::path diskette = folder_ / info.folder;
  if (!store_->KeepsImages()) return store_->Mount(diskette, info, nullptr);
  auto drive = dos::MakeFatDrive(
      std::make_unique<block::ImageFileDevice>(diskette, block::ImageFileDevice::Use::kLook),
      diskette.string());
  // No one to ask: a fault of the image is a volume that is not read.
  drive->AskFaultsWith([](dos::MediumFault, bool) { return false; });
  return drive->Mount();
}

void DisketteBox::Format(DisketteType type, std::uint32_t serial, FileStamp made) {
  const DisketteInfo info = InDrive();
  store_->Blank(folder_ / info.folder, info.label, type, serial, made);
}

std::optional<dos::Volume> DisketteBox::Mounted(std::shared_ptr<dos::IndexCache> index) const {
  const auto info = InsertedInfo();
  if (!info || !info->type) return std::nullopt;
  return store_->Mount(folder_ / info->folder, *info, std::move(index));
}

std::unique_ptr<dos::Drive> MakeBoxDrive(DisketteBox& box) { return box.store_->MakeDrive(box); }

}  // namespace platform::diskette

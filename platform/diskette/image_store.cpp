// SPDX-License-Identifier: MIT
// A box of images: each diskette a FAT12 image file "LABEL.img", its kind, label and serial read
// from the image itself, mounted as a FAT12 volume by the box's drive.
#include <algorithm>
#include <map>
#include <mutex>
#include <vector>

#include "platform/block/image_file_device.h"
#include "platform/diskette/diskette_store.h"
#include "platform/diskette/image_diskette.h"
#include "platform/diskette/side_file.h"
#include "platform/dos/fat_drive.h"
#include "platform/dos/names.h"

namespace fs = std::filesystem;

namespace platform::diskette {
namespace {

bool IsImageName(const fs::path& path) {
  return dos::UpperCase(path.extension().string()) == dos::UpperCase(kImageExtension);
}

// The images whose labels hold characters a label may not take (an older box took a label
// typed on the host as its UTF-8 bytes, which DOS shows as other glyphs and fsck.fat refuses)
// relabelled with '_' in their place; the notice that says which, nothing when there were none.
std::optional<std::string> MendLabels(const fs::path& box) {
  std::vector<fs::path> images;
  std::error_code error;
  for (const fs::directory_entry& item : fs::directory_iterator(box, error))
    if (item.is_regular_file(error) && IsImageName(item.path())) images.push_back(item.path());
  std::sort(images.begin(), images.end());
  std::string mended;
  for (const fs::path& image : images) {
    const auto facts = ReadImage(image);
    if (!facts || facts->label.empty() || NormaliseLabel(facts->label)) continue;
    const std::string label = MendedLabel(facts->label);
    const Outcome<> relabelled = RelabelImage(image, label);
    mended += " '" + facts->label + "' of " + image.filename().string() + " is " +
              (relabelled ? label + " now;" : "kept: " + relabelled.refusal() + ";");
  }
  if (mended.empty()) return std::nullopt;
  return "A label takes no such characters:" + mended.substr(0, mended.size() - 1);
}

class ImageStore final : public DisketteStore {
 public:
  BoxStore kind() const override { return BoxStore::kImages; }
  bool KeepsImages() const override { return true; }
  std::string_view Suffix() const override { return kImageExtension; }

  bool IsDiskette(const fs::path& path) const override {
    std::error_code error;
    return fs::is_regular_file(path, error) && IsImageName(path);
  }

  DisketteInfo Describe(const fs::path& image, bool inserted) const override {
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

  void Blank(const fs::path& image, const std::string& label, DisketteType type,
             std::uint32_t serial, FileStamp stamp) const override {
    const Outcome<> made = WriteBlankImage(image, type, label, serial, stamp);
    if (!made) throw BoxError(made.refusal());
  }

  void Relabel(const fs::path& image, const DisketteInfo&,
               const std::string& label) const override {
    const Outcome<> relabelled = RelabelImage(image, label);
    if (!relabelled) throw BoxError(relabelled.refusal());
  }

  std::optional<dos::Volume> Mount(const fs::path&, const DisketteInfo&,
                                   std::shared_ptr<dos::IndexCache>) const override {
    return std::nullopt;
  }

  std::optional<std::string> Prepare(const fs::path& box) const override {
    const std::optional<std::string> converted = ConvertFolders(box);
    const std::optional<std::string> mended = MendLabels(box);
    if (converted && mended) return *converted + "; " + *mended;
    return converted ? converted : mended;
  }

  void RemoveLeftovers(const fs::path& box) const override {
    RemoveLeftoverSideFiles(box, [](std::string_view name) { return IsImageName(name); });
  }

  std::unique_ptr<dos::Drive> MakeDrive(const DisketteBox& box) const override;
};

// Mounts the image in the drive as a FAT12 volume.
class ImageBoxDrive final : public dos::Drive {
 public:
  explicit ImageBoxDrive(const DisketteBox& box) : box_(box) {}

  std::optional<dos::Volume> Mount() override {
    std::lock_guard lock(mutex_);
    current_ = nullptr;
    const std::optional<std::string> name = InsertedName(box_.folder());
    // A diskette out of the drive is let go of, its lock too, for other programs to take.
    for (auto& [other, image] : images_)
      if (other != name) image.device->Release();
    if (!name) return std::nullopt;
    // Each image keeps its own drive across swaps: a diskette taken out and put back
    // unchanged is the same medium, and its files' identities stay.
    Image& image = images_[*name];
    if (!image.drive) {
      const fs::path file = box_.folder() / *name;
      auto device = std::make_unique<block::ImageFileDevice>(file);
      image.device = device.get();
      image.drive = dos::MakeFatDrive(std::move(device), file.string());
      image.drive->AskFaultsWith(question_);
      image.drive->SetVerify(verify_);
    }
    current_ = image.drive.get();
    return image.drive->Mount();
  }

  std::optional<dos::MediumFault> Unusable() override {
    std::lock_guard lock(mutex_);
    return current_ ? current_->Unusable() : std::nullopt;
  }

  void AskFaultsWith(dos::FaultQuestion question) override {
    std::lock_guard lock(mutex_);
    question_ = std::move(question);
    for (auto& [name, image] : images_) image.drive->AskFaultsWith(question_);
  }

  void SetVerify(bool on) override {
    std::lock_guard lock(mutex_);
    verify_ = on;
    for (auto& [name, image] : images_) image.drive->SetVerify(on);
  }

 private:
  const DisketteBox& box_;
  std::mutex mutex_;
  dos::FaultQuestion question_;
  bool verify_ = false;
  struct Image {
    std::unique_ptr<dos::Drive> drive;
    block::ImageFileDevice* device = nullptr;  // the drive's own
  };
  std::map<std::string, Image> images_;
  dos::Drive* current_ = nullptr;  // the image's drive at the last look
};

std::unique_ptr<dos::Drive> ImageStore::MakeDrive(const DisketteBox& box) const {
  return std::make_unique<ImageBoxDrive>(box);
}

}  // namespace

std::unique_ptr<DisketteStore> MakeImageStore() { return std::make_unique<ImageStore>(); }

}  // namespace platform::diskette

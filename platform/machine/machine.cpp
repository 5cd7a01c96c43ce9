// SPDX-License-Identifier: MIT
#include "platform/machine/machine.h"

#include <algorithm>
#include <mutex>
#include <utility>

#include "platform/block/floppy_drive_device.h"
#include "platform/block/image_file_device.h"
#include "platform/core/text.h"
#include "platform/dos/fat_drive.h"
#include "platform/dos/host_dos.h"
#include "platform/fat/diskette_kind.h"
#include "platform/machine/diskette_panel.h"
#include "platform/programs/archiver/archiver.h"
#include "platform/programs/format/format.h"
#include "platform/programs/slicing/slicing.h"
#include "platform/shell/interpreter.h"
#include "platform/speaker/speaker.h"

namespace platform {

// A box drive with a hand at it, for AtLook.
class HandAtDrive final : public dos::Drive {
 public:
  explicit HandAtDrive(std::unique_ptr<dos::Drive> drive) : drive_(std::move(drive)) {}
  std::optional<dos::Volume> Mount() override {
    std::function<void()> act;
    {
      std::lock_guard lock(mutex_);
      if (act_ && --looks_left_ == 0) act = std::exchange(act_, nullptr);
    }
    if (act) act();
    return drive_->Mount();
  }
  void AskFaultsWith(dos::FaultQuestion question) override {
    drive_->AskFaultsWith(std::move(question));
  }
  std::optional<dos::MediumFault> Unusable() override { return drive_->Unusable(); }
  void SetVerify(bool on) override { drive_->SetVerify(on); }
  void Arm(int look, std::function<void()> act) {
    std::lock_guard lock(mutex_);
    looks_left_ = look;
    act_ = std::move(act);
  }

 private:
  std::unique_ptr<dos::Drive> drive_;
  std::mutex mutex_;
  int looks_left_ = 0;
  std::function<void()> act_;
};

namespace {

// What no folder drive shows: the machine's folder and every box, image or device a drive is
// kept in, but for the folder drives' own folders inside them.
dos::HiddenPlaces MachinePlaces(const MachineSettings& settings) {
  const auto canonical = [](const std::filesystem::path& path) {
    std::error_code error;
    const std::filesystem::path real = std::filesystem::weakly_canonical(path, error);
    return (error ? std::filesystem::absolute(path) : real).string();
  };
  std::vector<std::string> hidden, drive_folders;
  if (!settings.home.empty()) hidden.push_back(canonical(settings.home));
  for (const auto& [letter, drive] : settings.drives) {
    const bool folder =
        drive.kind == DriveSetting::Kind::kFolder || drive.kind == DriveSetting::Kind::kMedium;
    (folder ? drive_folders : hidden).push_back(canonical(drive.folder));
  }
  return dos::HiddenPlaces(std::move(hidden), std::move(drive_folders));
}

}  // namespace

Machine::Machine(const MachineSettings& settings, ConsoleDevice& console)
    : console_(console), calendar_(console.timer(), settings.clock.value_or(HostLocalNow())) {
  const dos::HiddenPlaces hidden = MachinePlaces(settings);
  // The aliases of the folder drives' long names, kept across runs.
  std::optional<std::filesystem::path> aliases;
  if (!settings.home.empty()) aliases = settings.home / "aliases";
  std::map<char, std::unique_ptr<dos::Drive>> drives;
  for (const auto& [letter, drive] : settings.drives) {
    switch (drive.kind) {
      case DriveSetting::Kind::kBox: {
        auto& box = boxes_[letter] =
            std::make_unique<diskette::DisketteBox>(drive.folder, drive.store);
        auto hand = std::make_unique<HandAtDrive>(diskette::MakeBoxDrive(*box));
        hands_[letter] = hand.get();
        drives[letter] = std::move(hand);
        break;
      }
      case DriveSetting::Kind::kMedium:
        media_[letter] = drive.folder;
        drives[letter] = dos::MakeFolderDrive(drive.folder, true, hidden, aliases);
        break;
      case DriveSetting::Kind::kFolder:
        drives[letter] = dos::MakeFolderDrive(drive.folder, false, hidden, aliases);
        break;
      case DriveSetting::Kind::kImage:
        drives[letter] = dos::MakeFatDrive(std::make_unique<block::ImageFileDevice>(drive.folder),
                                           drive.folder.string());
        fat_drives_[letter] = {drives[letter].get(), false};
        break;
      case DriveSetting::Kind::kDevice: {
        auto opened = block::OpenFloppyDrive(drive.folder, fat::SectorsPerTrackOfSize);
        if (!opened)
          throw MachineConfigError(std::string("QUELM_DRIVE_") + letter, opened.refusal());
        drives[letter] = dos::MakeFatDrive(std::move(*opened), drive.folder.string());
        fat_drives_[letter] = {drives[letter].get(), true};
        break;
      }
    }
  }
  dos_ = dos::MakeHostDos(
      std::move(drives), [this] { return calendar_.Now(); },
      settings.home.empty() ? std::nullopt : std::optional(settings.home / "temporaries"));
  const bool real_drive = std::any_of(fat_drives_.begin(), fat_drives_.end(),
                                      [](const auto& drive) { return drive.second.second; });
  dos_->SetVerify(settings.verify.value_or(real_drive));

  programs::FormatDrives format_drives{[this](char letter) { return Box(letter); },
                                       [this](char letter) -> std::optional<std::filesystem::path> {
                                         auto it = media_.find(letter);
                                         if (it == media_.end()) return std::nullopt;
                                         return it->second;
                                       },
                                       [this](char letter) { return FatMediumOf(letter); }};
  shell::ProgramTable programs{{"lha", programs::MakeLha()},
                               {"slice", programs::Slice},
                               {"splice", programs::Splice},
                               {"format", programs::MakeFormat(std::move(format_drives))}};
  interpreter_ = std::make_unique<shell::Interpreter>(*dos_, console_.tty(), calendar_,
                                                      console_.timer(), std::move(programs));
  console_.speaker().Connect(settings.speaker);
  InstallPanel();
}

Machine::~Machine() {
  console_.SetPanelHandler(nullptr);
  console_.SetStatusSource(nullptr);
  console_.speaker().Connect(SpeakerSetting{SpeakerSetting::Kind::kOff, {}});
}

diskette::DisketteBox* Machine::Box(char drive) {
  auto it = boxes_.find(platform::UpperChar(drive));
  return it == boxes_.end() ? nullptr : it->second.get();
}

std::optional<programs::FatMedium> Machine::FatMediumOf(char letter) {
  auto it = fat_drives_.find(platform::UpperChar(letter));
  if (it == fat_drives_.end()) return std::nullopt;
  dos::Drive* drive = it->second.first;
  programs::FatMedium medium;
  medium.real_drive = it->second.second;
  medium.format = [drive](diskette::DisketteType type, std::uint32_t serial, FileStamp made) {
    return drive->Format(fat::KindOf(type), serial, made);
  };
  return medium;
}

bool Machine::AtLook(char drive, int look, std::function<void()> act) {
  auto it = hands_.find(platform::UpperChar(drive));
  if (it == hands_.end()) return false;
  it->second->Arm(look, std::move(act));
  return true;
}

int Machine::RunInterpreterLine(std::string_view line) {
  interpreter_->RunLine(line);
  return interpreter_->status();
}

void Machine::RunInteractive() { interpreter_->RunInteractive(); }

void Machine::InstallPanel() {
  BoxDrives drives;
  for (auto& [letter, box] : boxes_) drives.emplace_back(letter, box.get());
  console_.SetPanelHandler([drives](PanelSurface& surface) { RunDiskettePanel(surface, drives); });
  console_.SetStatusSource([drives] { return DisketteLine(drives); });
}

}  // namespace platform

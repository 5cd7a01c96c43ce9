// SPDX-License-Identifier: MIT
#include <cctype>
#include <cstdlib>
#include <system_error>

#include "platform/block/floppy_drive_device.h"
#include "platform/fat/diskette_kind.h"
#include "platform/machine/machine.h"
#include "platform/machine/machine_lock.h"

namespace fs = std::filesystem;

namespace platform {
namespace {

using Getenv = std::function<std::optional<std::string>(std::string_view)>;

std::optional<std::string> NonEmpty(const Getenv& getenv, std::string_view name) {
  auto value = getenv(name);
  if (value && value->empty()) return std::nullopt;
  return value;
}

fs::path DefaultHome(const Getenv& getenv) {
  if (auto data = NonEmpty(getenv, "XDG_DATA_HOME")) return fs::path(*data) / "quelm";
  if (auto home = NonEmpty(getenv, "HOME")) return fs::path(*home) / ".local/share/quelm";
  throw MachineConfigError("QUELM_HOME", "QUELM_HOME is not set and there is no HOME to put it in");
}

void MakeFolder(const fs::path& folder, const std::string& variable) {
  std::error_code error;
  fs::create_directories(folder, error);
  if (error || !fs::is_directory(folder))
    throw MachineConfigError(variable, variable + ": cannot create the folder " + folder.string() +
                                           (error ? " (" + error.message() + ")" : ""));
}

// A hard-disk drive's folder must exist (C:'s default is made on first start).
DriveSetting FolderSetting(const std::string& variable, const std::string& value) {
  if (!fs::is_directory(value))
    throw MachineConfigError(variable, variable + ": the folder " + value + " does not exist");
  return DriveSetting{DriveSetting::Kind::kFolder, fs::absolute(value)};
}

// What follows `prefix` in `value`; nothing when `value` does not start with it.
std::optional<std::string> After(const std::string& value, std::string_view prefix,
                                 const std::string& variable) {
  if (value.rfind(prefix, 0) != 0) return std::nullopt;
  if (value.size() == prefix.size())
    throw MachineConfigError(variable, variable + ": " + std::string(prefix) + " names nothing");
  return value.substr(prefix.size());
}

// A plain value names the folder of a removable medium. A file, or a missing one named as
// diskette images are, would make a drive that is never ready: refused, with the form meant.
void RefuseAnImageAsAFolder(const std::string& variable, const std::string& value) {
  std::error_code error;
  const fs::file_status status = fs::status(value, error);
  std::string extension = fs::path(value).extension().string();
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  const bool file = fs::exists(status) && !fs::is_directory(status);
  if (!file && (fs::exists(status) || (extension != ".img" && extension != ".ima"))) return;
  throw MachineConfigError(
      variable, variable + ": " + value + (file ? " is a file" : " names an image file") +
                    ", not the folder of a medium (did you mean image:" + value + "?)");
}

// "box:FOLDER" for a box of virtual diskettes (made with the day diskettes when new),
// "image:FILE" for one image file as the drive's diskette (not ready while it is missing),
// "device:/dev/sdX" for a real floppy drive, or the folder of a removable medium (not ready
// while it is missing).
DriveSetting FloppySetting(const std::string& variable, const std::string& value,
                           diskette::BoxStore store, std::vector<std::string>& notices) {
  if (auto folder = After(value, "box:", variable)) {
    DriveSetting setting{DriveSetting::Kind::kBox, fs::absolute(*folder), store};
    MakeFolder(setting.folder, variable);
    try {
      if (auto notice = diskette::DisketteBox(setting.folder, store).CreateDefaults())
        notices.push_back(*notice);
    } catch (const diskette::BoxError& error) {
      throw MachineConfigError(variable, variable + ": " + error.what());
    }
    return setting;
  }
  if (auto file = After(value, "image:", variable))
    return DriveSetting{DriveSetting::Kind::kImage, fs::absolute(*file)};
  if (auto device = After(value, "device:", variable)) {
    // Refused here, before anything is read or written: never a hard disk.
    const auto opened = block::OpenFloppyDrive(*device, fat::SectorsPerTrackOfSize);
    if (!opened) throw MachineConfigError(variable, variable + ": " + opened.refusal());
    return DriveSetting{DriveSetting::Kind::kDevice, *device};
  }
  RefuseAnImageAsAFolder(variable, value);
  return DriveSetting{DriveSetting::Kind::kMedium, fs::absolute(value)};
}

diskette::BoxStore StoreFrom(const Getenv& getenv) {
  const auto value = NonEmpty(getenv, "QUELM_DISKETTES");
  if (!value || *value == "images") return diskette::BoxStore::kImages;
  if (*value == "folders") return diskette::BoxStore::kFolders;
  throw MachineConfigError("QUELM_DISKETTES",
                           "QUELM_DISKETTES: '" + *value + "' is not images or folders");
}

// A WAV file must be one the machine can make; it is written only once the machine runs.
SpeakerSetting SpeakerFrom(const std::string& value) {
  const std::string variable = "QUELM_SPEAKER";
  auto setting = ParseSpeakerSetting(value);
  if (!setting)
    throw MachineConfigError(variable,
                             variable + ": '" + value + "' is not auto, off, bell or wav:FILE");
  if (setting->kind != SpeakerSetting::Kind::kWav) return *setting;
  setting->file = fs::absolute(setting->file);
  if (fs::is_directory(setting->file))
    throw MachineConfigError(variable, variable + ": " + setting->file.string() + " is a folder");
  if (!fs::is_directory(setting->file.parent_path()))
    throw MachineConfigError(variable, variable + ": the folder " +
                                           setting->file.parent_path().string() +
                                           " for the WAV file does not exist");
  return *setting;
}

}  // namespace

MachineConfigError::MachineConfigError(std::string variable, const std::string& message)
    : std::runtime_error(message), variable_(std::move(variable)) {}

fs::path MachineHome(const Getenv& getenv) {
  const auto home = NonEmpty(getenv, "QUELM_HOME");
  return fs::absolute(home ? fs::path(*home) : DefaultHome(getenv));
}

std::optional<std::string> HostEnvironment(std::string_view name) {
  const char* value = std::getenv(std::string(name).c_str());
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

MachineSettings SettingsFromEnvironment(Getenv getenv) {
  MachineSettings settings;
  settings.home = MachineHome(getenv);
  MakeFolder(settings.home, "QUELM_HOME");

  if (auto c = NonEmpty(getenv, "QUELM_DRIVE_C")) {
    settings.drives['C'] = FolderSetting("QUELM_DRIVE_C", *c);
  } else {
    MakeFolder(settings.home / "C", "QUELM_HOME");
    settings.drives['C'] = DriveSetting{DriveSetting::Kind::kFolder, settings.home / "C"};
  }
  for (char letter = 'D'; letter <= 'Z'; ++letter) {
    const std::string variable = std::string("QUELM_DRIVE_") + letter;
    if (auto value = NonEmpty(getenv, variable))
      settings.drives[letter] = FolderSetting(variable, *value);
  }
  const diskette::BoxStore store = StoreFrom(getenv);
  const auto a = NonEmpty(getenv, "QUELM_DRIVE_A");
  settings.drives['A'] =
      FloppySetting("QUELM_DRIVE_A", a.value_or("box:" + (settings.home / "A").string()), store,
                    settings.notices);
  if (auto b = NonEmpty(getenv, "QUELM_DRIVE_B"))
    settings.drives['B'] = FloppySetting("QUELM_DRIVE_B", *b, store, settings.notices);

  if (auto clock = NonEmpty(getenv, "QUELM_CLOCK")) {
    settings.clock = ParseDateTime(*clock);
    if (!settings.clock)
      throw MachineConfigError("QUELM_CLOCK", "QUELM_CLOCK: '" + *clock +
                                                  "' is not a date and time YYYY-MM-DDTHH:MM:SS");
  }
  if (auto speaker = NonEmpty(getenv, "QUELM_SPEAKER")) settings.speaker = SpeakerFrom(*speaker);
  if (auto verify = NonEmpty(getenv, "QUELM_VERIFY")) {
    if (*verify != "on" && *verify != "off")
      throw MachineConfigError("QUELM_VERIFY", "QUELM_VERIFY: '" + *verify + "' is not on or off");
    settings.verify = *verify == "on";
  }
  return settings;
}

}  // namespace platform

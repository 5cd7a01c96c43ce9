// SPDX-License-Identifier: MIT
// The machine: drives and diskette boxes, DOS file services, the clock, the command
// interpreter and its programs, over one console. Configured from the environment, as an
// emulator is.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/calendar.h"
#include "platform/core/console_device.h"
#include "platform/diskette/diskette_box.h"
#include "platform/dos/dos.h"
#include "platform/dos/drive.h"
#include "platform/programs/format/format.h"
#include "platform/speaker/speaker_setting.h"

namespace platform {

namespace shell {
class Interpreter;
}
class HandAtDrive;

struct DriveSetting {
  enum class Kind { kFolder, kBox, kMedium, kImage, kDevice };
  Kind kind = Kind::kFolder;
  std::filesystem::path folder;  // the folder, the box's folder, the image file or the device
  diskette::BoxStore store = diskette::BoxStore::kImages;  // a box's
};

struct MachineSettings {
  std::filesystem::path home;
  std::map<char, DriveSetting> drives;  // upper-case letters
  std::optional<DateTime> clock;        // fixed start of the machine's clock; none: host time
  SpeakerSetting speaker;
  // DOS's verify flag at the start; none: on when a drive is a real floppy drive (device:),
  // whose medium may fail to keep a write, off otherwise (an image's reads come from the
  // host's cache, which a verify has to go past).
  std::optional<bool> verify;
  std::vector<std::string> notices;  // one line each, for the user before the machine starts
};

// A setting the machine cannot start with; variable() names the environment variable.
class MachineConfigError : public std::runtime_error {
 public:
  MachineConfigError(std::string variable, const std::string& message);
  const std::string& variable() const { return variable_; }

 private:
  std::string variable_;
};

// From the environment (QUELM_HOME, QUELM_DRIVE_C..Z, QUELM_DRIVE_A/B, QUELM_DISKETTES,
// QUELM_CLOCK, QUELM_SPEAKER, QUELM_VERIFY); creates the first-start defaults (the home folder,
// C:'s folder, A:'s box of seven day diskettes) and converts a box of the old kind; throws
// MachineConfigError (what() names the variable). A device: drive is checked (a removable
// floppy drive of a diskette's size, not mounted) before anything is read or written.
MachineSettings SettingsFromEnvironment(
    std::function<std::optional<std::string>(std::string_view)> getenv);
// A variable of the process's environment, the `getenv` of the programs that start a machine.
std::optional<std::string> HostEnvironment(std::string_view name);

class Machine {
 public:
  Machine(const MachineSettings& settings, ConsoleDevice& console);
  ~Machine();
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  ConsoleDevice& console() { return console_; }
  dos::Dos& dos() { return *dos_; }
  Calendar& calendar() { return calendar_; }
  // nullptr unless the drive is a box drive.
  diskette::DisketteBox* Box(char drive);
  // A hand at box drive `drive`: `act` runs at the `look`-th look at its medium from now on (1:
  // the next), inside the call that looks, so that a diskette can be swapped at an exact moment
  // of a running operation. One at a time; false for a drive without a box.
  bool AtLook(char drive, int look, std::function<void()> act);

  // Runs one interpreter command line as COMMAND.COM /C would (internal commands, programs,
  // redirection); the sys::CommandShell calls this. Gives back the line's exit code.
  int RunInterpreterLine(std::string_view line);
  // The interpreter's prompt until "exit" or the end of the console's input.
  void RunInteractive();

 private:
  void InstallPanel();
  std::optional<programs::FatMedium> FatMediumOf(char letter);
  ConsoleDevice& console_;
  Calendar calendar_;
  std::map<char, std::unique_ptr<diskette::DisketteBox>> boxes_;
  std::map<char, HandAtDrive*> hands_;  // owned by the DOS services' drives
  std::map<char, std::filesystem::path> media_;
  // The drives of an image file or a real floppy drive (true), owned by the DOS services.
  std::map<char, std::pair<dos::Drive*, bool>> fat_drives_;
  std::unique_ptr<dos::Dos> dos_;
  std::unique_ptr<shell::Interpreter> interpreter_;
};

}  // namespace platform

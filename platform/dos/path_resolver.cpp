// SPDX-License-Identifier: MIT
#include "platform/dos/path_resolver.h"

#include "platform/core/errors.h"
#include "platform/core/text.h"

namespace platform::dos {

// Leads a DOS path to a place on a medium: Locate parses it against the current drive and
// directory, Ready waits until a fitting medium is in the drive, and LocateOnVolume looks the path
// up there. The mutex guards the current drive, the current directories and the identities last
// seen, and is released before a drive, the question or the callback is called. The drives keep a
// reference to the question, so it must outlive them.
PathResolver::PathResolver(std::map<char, std::unique_ptr<Drive>> drives,
                           CriticalQuestion& question)
    : drives_(std::move(drives)), question_(question) {
  // With no C: the lowest letter is taken, as the map is sorted; with no drives at all it is still
  // C.
  current_drive_ = drives_.count('C') ? 'C' : drives_.empty() ? 'C' : drives_.begin()->first;
  for (auto& [letter, drive] : drives_)
    drive->AskFaultsWith([&question, letter = letter](MediumFault fault, bool writing) {
      return question.AskAboutFault(letter, fault, writing);
    });
}

void PathResolver::SetVerify(bool on) {
  for (auto& [letter, drive] : drives_) drive->SetVerify(on);
}

bool PathResolver::Exists(char letter) const { return drives_.count(UpperChar(letter)) > 0; }

char PathResolver::Checked(char letter) const {
  letter = UpperChar(letter);
  if (!Exists(letter)) throw DosError(doserr::kInvalidDrive, std::string{letter, ':'});
  return letter;
}

char PathResolver::CurrentDrive() const {
  std::lock_guard lock(mutex_);
  return current_drive_;
}

void PathResolver::SetCurrentDrive(char letter) {
  // Checked throws before anything is stored, so a bad letter leaves the current drive as it was.
  letter = Checked(letter);
  std::lock_guard lock(mutex_);
  current_drive_ = letter;
}

std::string PathResolver::CurrentDirectory(char letter) {
  std::lock_guard lock(mutex_);
  return current_dirs_[UpperChar(letter)];
}

void PathResolver::SetCurrentDirectory(char letter, std::string directory) {
  std::lock_guard lock(mutex_);
  current_dirs_[letter] = std::move(directory);
}

DosPath PathResolver::Parse(std::string_view path) {
  // The mutex is not recursive, so it must not be held here: both lookups lock it themselves.
  return ParseDosPath(path, CurrentDrive(),
                      [this](char letter) { return CurrentDirectory(letter); });
}

std::optional<Volume> PathResolver::Mount(char letter) {
  const auto drive = drives_.find(letter);
  if (drive == drives_.end()) return std::nullopt;
  return drive->second->Mount();
}

Volume PathResolver::Ready(char letter, bool writing, std::string_view subject,
                           const FileOrigin* bound) {
  Drive& drive = *drives_.at(letter);
  const auto fits = [bound](const std::optional<Volume>& volume) {
    return volume && (!bound || volume->identity == bound->identity);
  };
  for (;;) {
    // Read before the drive is looked at, so that an answer given between the look and the
    // question shows in Ask, which then returns nothing and the drive is looked at again.
    const std::uint64_t answered = question_.Answered();
    if (auto volume = drive.Mount(); fits(volume)) {
      bool seen_first = false;
      {
        // The identity is stored before the callback runs, so a callback that comes back through
        // Ready for the same medium is not called again. It runs outside the lock, which Ready
        // takes anew.
        std::lock_guard lock(mutex_);
        std::string& last = last_medium_[letter];
        seen_first = last != volume->identity;
        if (seen_first) last = volume->identity;
      }
      if (seen_first && new_medium_) new_medium_(letter);
      return std::move(*volume);
    }
    // A diskette that holds no file system it can use is "General failure", as DOS says.
    const auto unusable = bound ? std::nullopt : drive.Unusable();
    // The drive is looked at before the question is taken, never while it is held: a reader
    // that meets a fault asks while it holds its medium, so the order is medium, then question.
    const auto answer = question_.Ask(
        letter, writing, bound ? std::optional(bound->volume) : std::nullopt,
        unusable ? std::optional<std::string>(FaultWords(*unusable)) : std::nullopt, answered);
    if (!answer) continue;  // another question was answered: look again
    if (*answer == CriticalAnswer::kFail) throw DosError(doserr::kNotReady, std::string(subject));
    // Any other answer goes round the loop and mounts again.
    if (*answer == CriticalAnswer::kAbort) throw AbortProgram{};
  }
}

void PathResolver::OnNewMedium(std::function<void(char letter)> seen) {
  new_medium_ = std::move(seen);
}

Located PathResolver::Locate(std::string_view path, bool writing, const FileOrigin* bound) {
  DosPath parsed = Parse(path);
  // Checked before Ready, whose map lookup would throw std::out_of_range instead of a DosError.
  if (!Exists(parsed.drive)) throw DosError(doserr::kInvalidDrive, std::string(path));
  if (bound && parsed.drive != bound->drive)
    throw DosError(doserr::kNotSameDevice, std::string(path));
  Volume volume = Ready(parsed.drive, writing, path, bound);
  return LocateOnVolume(std::move(parsed), std::move(volume), path);
}

Located PathResolver::LocateFolder(std::string_view folder_path, std::string_view subject,
                                   bool writing, const FileOrigin* bound) {
  Located at = Locate(folder_path, writing, bound);
  // The root is accepted without an entry; anything else must be found and be a folder.
  if (!at.IsRoot() && (!at.entry || !at.entry->directory))
    throw DosError(doserr::kPathNotFound, std::string(subject));
  return at;
}

}  // namespace platform::dos

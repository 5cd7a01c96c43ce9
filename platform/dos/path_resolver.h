// SPDX-License-Identifier: MIT
// The drives of the DOS services and how a DOS path reaches one: the current drive and each
// drive's current directory, the medium in a drive (asking the critical-error question while it
// is not ready, or holds another medium than the one a file is bound to), and a path found on
// that medium.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "platform/dos/critical_question.h"
#include "platform/dos/dos_path.h"
#include "platform/dos/drive.h"
#include "platform/dos/located.h"

namespace platform::dos {

class PathResolver {
 public:
  // The first drive given (C: when present) starts as the current drive. Each drive asks
  // `question` about its medium's faults.
  PathResolver(std::map<char, std::unique_ptr<Drive>> drives, CriticalQuestion& question);

  // Letters in any case.
  bool Exists(char letter) const;
  // The letter upper-cased; DosError 15 for no such drive.
  char Checked(char letter) const;
  char CurrentDrive() const;
  void SetCurrentDrive(char letter);
  std::string CurrentDirectory(char letter);
  void SetCurrentDirectory(char letter, std::string directory);
  DosPath Parse(std::string_view path);
  // Every drive's verify (Drive::SetVerify).
  void SetVerify(bool on);

  // The medium in the drive now, asking nothing; nothing for no drive of that letter, or no
  // medium.
  std::optional<Volume> Mount(char letter);
  // The medium in the drive (with `bound`: the medium of that file, and no other); a drive
  // that is not ready, or holds another medium, asks the critical-error question: after Fail,
  // DosError 71, after Abort, AbortProgram.
  Volume Ready(char letter, bool writing, std::string_view subject,
               const FileOrigin* bound = nullptr);
  // Called with a drive's letter when Ready finds another medium in it than the one it found
  // there last (the first one too), before the call that looked goes on.
  void OnNewMedium(std::function<void(char letter)> seen);
  // The path on the medium in its drive, as Ready gives it.
  Located Locate(std::string_view path, bool writing, const FileOrigin* bound = nullptr);
  // The folder `folder_path` names (a path ending in "."), which must exist: DosError 3 with
  // `subject` otherwise.
  Located LocateFolder(std::string_view folder_path, std::string_view subject, bool writing,
                       const FileOrigin* bound = nullptr);

 private:
  std::map<char, std::unique_ptr<Drive>> drives_;
  CriticalQuestion& question_;
  mutable std::mutex mutex_;
  char current_drive_ = 'C';
  std::map<char, std::string> current_dirs_;
  std::function<void(char)> new_medium_;
  std::map<char, std::string> last_medium_;  // by drive, the identity Ready found last
};

}  // namespace platform::dos

// SPDX-License-Identifier: MIT
// The programs' temporary files: a fresh name beside the file it will become (never the name
// of an existing file, so a user's file is never touched), removed on every way out unless it
// was put in place.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/programs/common/dos_file.h"

namespace platform::programs {

// Where a file is put: a DOS path, or, for a name no DOS path holds, the folder (a DOS path)
// and the exact host name.
struct Destination {
  Destination(std::string dos_path, std::string host = {})
      : path(std::move(dos_path)), host_name(std::move(host)) {}
  std::string path;
  std::string host_name;  // "" for a DOS path
};
// The file at `to`, when there is one.
std::optional<dos::DirEntry> StatDestination(dos::Dos& dos, const Destination& to);

class TempFile {
 public:
  // A new empty file in `folder` ("" for the current directory, "DATA\SUB", "C:\").
  TempFile(dos::Dos& dos, std::string_view folder);
  // A new empty file made at `target` itself (a DOS path), taken for a temporary file until it
  // is kept: nothing when a file has that name, or the target is a host name.
  static std::unique_ptr<TempFile> AtTarget(dos::Dos& dos, const Destination& target);
  ~TempFile();
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;

  const std::string& path() const { return path_; }
  DosFile& file() { return *file_; }
  // Closes the file and puts it in place of `target` (same drive). A read-only target is
  // refused with Access denied, as copy and del refuse it.
  void PutInPlace(const Destination& target);
  // The same where no file of that name is expected: false, and nothing done, when there is one.
  bool PutInPlaceOfNone(const Destination& target);
  // A file made at its target, closed: it stays there.
  void Keep();

 private:
  TempFile(dos::Dos& dos, std::string path, dos::Handle handle);
  // Bound to its medium and marked as a temporary file.
  void Bind();
  dos::Dos& dos_;
  std::string path_;
  std::optional<DosFile> file_;
  void Rename(const Destination& target, bool replace);
  dos::FileOrigin origin_;
  bool placed_ = false;
};

// A fresh folder for a program's temporary files, so that making and stamping them leaves the
// folders of their targets alone; removed on every way out, with any file left in it.
class TempFolder {
 public:
  // In `parent` ("" for the current directory); throws DosError when it cannot be made.
  TempFolder(dos::Dos& dos, std::string_view parent);
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::string& path() const { return path_; }

 private:
  dos::Dos& dos_;
  std::string path_;
  dos::FileOrigin origin_;
};

// Access denied when `path` names a read-only file.
void RefuseReadOnly(dos::Dos& dos, const std::string& path);

}  // namespace platform::programs

// SPDX-License-Identifier: MIT
// The open files of the DOS services, by handle: each with the medium it was opened on, what
// it may do, and the stamp it takes when it is closed.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

#include "platform/dos/dos.h"
#include "platform/dos/drive.h"
#include "platform/dos/storage.h"

namespace platform::dos {

struct OpenFile {
  // The file `io` on `volume`, known by `origin` (its pin not kept); `subject` names it in
  // errors.
  OpenFile(std::unique_ptr<StoredFile> io, const Volume& volume, FileOrigin origin, Access access,
           std::string subject);
  // The nul device: what is written goes nowhere, a read finds the end at once.
  explicit OpenFile(Access access);

  std::mutex mutex;
  std::unique_ptr<StoredFile> io;  // none: the nul device
  std::shared_ptr<Storage> storage;
  FileOrigin origin;
  bool layout = false;
  // On a medium that can be swapped: every read and seek checks that it is still there.
  bool removable = false;
  bool slow = false;
  Access access = Access::kRead;
  bool written = false;
  std::optional<FileStamp> stamp;
  std::optional<std::int64_t> unix_time;   // the stamp to the second
  std::optional<std::uint32_t> host_mode;  // the permission bits it takes when closed
  std::string subject;
};

class HandleTable {
 public:
  // DosError 4 when as many files are open as DOS allows.
  Handle Add(std::shared_ptr<OpenFile> file);
  // DosError 6 for a handle that is not open.
  std::shared_ptr<OpenFile> Get(Handle handle);
  // The file, its handle closed.
  std::shared_ptr<OpenFile> Take(Handle handle);

 private:
  std::mutex mutex_;
  std::unordered_map<Handle, std::shared_ptr<OpenFile>> handles_;
  Handle next_ = 5;  // after the five DOS keeps for its devices
};

}  // namespace platform::dos

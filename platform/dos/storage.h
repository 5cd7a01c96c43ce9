// SPDX-License-Identifier: MIT
// The files of one volume, as the DOS services store them: the one interface beneath the DOS
// rules (names, handles, current directories, the medium a handle belongs to, critical errors,
// confinement), which stay in the services. A volume's objects are named by paths under the
// volume's root (Volume::root), built only from names its own listings gave (host_path.h).
//
// Operations that fail return a DOS error code (0: done) or throw DosError. A fault of the
// medium itself (an I/O error, no medium, write protection) is first asked about through the
// drive's FaultQuestion; when it is not retried the call fails with 71, as for a drive that is
// not ready.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "platform/dos/dos.h"
#include "platform/dos/moved.h"

namespace platform::dos {

class DirIndex;
class IndexCache;

// Stands for a host inode: equal for two names of one object of one volume, and never given to
// another object while a pin of it is held.
struct ObjectId {
  std::uint64_t device = 0;
  std::uint64_t object = 0;
  friend bool operator==(const ObjectId&, const ObjectId&) = default;
};

struct StoredInfo {
  bool directory = false;
  bool read_only = false;
  std::uint64_t size = 0;
  std::int64_t unix_time = 0;  // modification time, seconds since the epoch (UTC)
  ObjectId id;
  // When the object was made, in nanoseconds: another object that got the same id after it
  // was removed has another. 0 where the medium does not tell.
  std::int64_t birth = 0;
};

// A fault of the medium met beneath a call, and the question asked about it: true retries the
// access, false fails the call; it may throw AbortProgram.
enum class MediumFault { kGeneralFailure, kNotReady, kWriteProtect };
using FaultQuestion = std::function<bool(MediumFault fault, bool writing)>;

// One open file of a volume.
class StoredFile {
 public:
  virtual ~StoredFile() = default;
  // Fewer bytes than asked for only at the end of the file, or on a failure.
  virtual Moved Read(std::span<char> out) = 0;
  // Fewer bytes than given when the medium is full, or on another failure.
  virtual Moved Write(std::span<const char> data) = 0;
  // The new position, or -1.
  virtual std::int64_t Seek(std::int64_t offset, int whence) = 0;
  // Puts what is pending onto the medium; false when not all of it got there.
  virtual bool Flush() = 0;
  virtual void SetTime(std::int64_t unix_time) = 0;
  virtual std::int64_t Time() = 0;
  virtual ObjectId Id() = 0;
  // When the object was made, as StoredInfo::birth tells it.
  virtual std::int64_t Birth() { return 0; }
  // Keeps the object's identity from going to another object while the pin lives.
  virtual std::shared_ptr<const void> Pin() = 0;
};

class Storage {
 public:
  virtual ~Storage() = default;

  // Runs `use` on the listing of `folder` as it stands now, with `cache` to itself meanwhile;
  // DosError 3 when it cannot be read. A kept listing is brought up to date in place as
  // entries come and go (DirIndex::Added, Removed), never listed again for each of them.
  virtual void WithIndex(IndexCache& cache, const std::string& folder,
                         const std::function<void(DirIndex&)>& use) = 0;
  virtual std::optional<StoredInfo> Stat(const std::string& path) = 0;

  // Opens an existing file; nothing, with the DOS code in `code`, when it cannot be.
  virtual std::unique_ptr<StoredFile> Open(const std::string& path, Access access, int& code) = 0;
  // Creates `path` for reading and writing. `existing`: it is a listed file, truncated; else a
  // new name (`exclusive`: never an object that appeared meanwhile).
  virtual std::unique_ptr<StoredFile> Create(const std::string& path, bool existing, bool exclusive,
                                             int& code) = 0;

  // `unix_time`: the machine's time, for a medium that stamps folders itself (the host gives
  // its own).
  virtual int MakeFolder(const std::string& path, std::int64_t unix_time) = 0;
  virtual int RemoveFolder(const std::string& path) = 0;
  virtual int Delete(const std::string& path) = 0;
  // Without `replace` an existing `to` is left alone (code 5).
  virtual int Rename(const std::string& from, const std::string& to, bool replace) = 0;
  virtual int SetTime(const std::string& path, std::int64_t unix_time) = 0;

  virtual DiskFree FreeSpace() = 0;
  // Puts everything written onto the medium.
  virtual void Flush() = 0;
};

}  // namespace platform::dos

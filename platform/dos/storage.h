// SPDX-License-Identifier: MIT
// The files of one volume, as each kind of drive keeps them: the one interface beneath the DOS
// rules (handles, current directories, the medium a handle belongs to, critical errors), which
// stay in the services. The storage answers the DOS-level calls itself: it finds entries by
// their DOS names (8.3 or long, any case), lists folders, gives new entries their names, and
// opens, creates, renames and removes. It names its objects by places of its own: strings that
// only the storage makes and reads (a host folder's paths under its canonical root, a FAT
// volume's 8.3 paths from its root), taken from its own answers.
//
// A call that fails gives the DOS code of the failure in place of its value (Stored). A fault of
// the medium itself (an I/O error, no medium, write protection) is first asked about through the
// drive's FaultQuestion; when it is not retried the call fails with 71, as for a drive that is
// not ready.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/dos/dos.h"
#include "platform/dos/moved.h"

namespace platform::dos {

// What a storage call gives: its value, or the DOS code of its failure (never 0).
struct Done {};
template <typename T = Done>
class Stored {
 public:
  Stored(T value) : value_(std::move(value)) {}  // implicit: a value is a success
  static Stored Failed(int code) { return Stored(code, 0); }
  bool ok() const { return code_ == 0; }
  int code() const { return code_; }
  T& operator*() { return value_; }
  const T& operator*() const { return value_; }
  T* operator->() { return &value_; }
  const T* operator->() const { return &value_; }

 private:
  Stored(int code, int) : code_(code) {}
  T value_{};
  int code_ = 0;
};
// Done, or the failure's code (0: done).
inline Stored<> DoneOr(int code) { return code ? Stored<>::Failed(code) : Stored<>(Done{}); }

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
  // A FIFO, socket or device: not data a file holds, and never opened (a FIFO's open waits for
  // a writer that may never come).
  bool special = false;
  // The host's permission bits (07777); 0 where the medium keeps none.
  std::uint32_t mode = 0;
  // When the object was made, in nanoseconds: another object that got the same id after it
  // was removed has another. 0 where the medium does not tell.
  std::int64_t birth = 0;
  // A symbolic link, never followed: `size` is its target's length, and the link is never
  // opened as a file.
  bool link = false;
  std::string link_target;  // the link's own text, as the host keeps it
};

// An entry of a folder, by its names.
struct StoredEntry {
  std::string place;       // where the storage finds it
  std::string short_name;  // the 8.3 name DOS shows, upper-case
  std::string long_name;   // its full name in CP437 ('_' for characters CP437 lacks)
  std::string host_name;   // the host's own name (UTF-8)
  bool directory = false;
};

// A DOS path's parts found on a volume: the folder that holds the last part, and that part's
// entry when it exists.
struct Walked {
  std::string folder;                // the folder's place (for the root: the root itself)
  std::optional<StoredEntry> entry;  // the last part, when it exists
  std::string short_folder;          // the folders' 8.3 names from the root: "DATA\SUB"
};

// A part of a folder's listing, and the mark to go on from.
struct ListedPart {
  std::vector<StoredEntry> entries;
  std::string next;   // the storage's own mark of where the listing goes on
  bool more = false;  // whether entries may follow
};

// A fault of the medium met beneath a call, and the question asked about it: true retries the
// access, false fails the call; it may throw AbortProgram.
enum class MediumFault { kGeneralFailure, kNotReady, kWriteProtect, kDataError, kWriteFault };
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
  // Gives the file the host's permission bits (07777), where the medium keeps them.
  virtual void SetMode(std::uint32_t) {}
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

  // Finds `parts` (DOS names from the root) folder by folder: code 3 when a folder on the way
  // is missing or cannot be read.
  virtual Stored<Walked> Walk(const std::vector<std::string>& parts) = 0;
  // A folder's entries in the order DOS lists them; code 3 when it cannot be read.
  virtual Stored<std::vector<StoredEntry>> List(const std::string& folder) = 0;
  // The entries of List from the mark `after` on ("" for the first), at most `most` of them:
  // a listing walked a part at a time, never held whole. An entry made or removed meanwhile is
  // given or not, but no other entry is given twice or passed over.
  virtual Stored<ListedPart> ListPart(const std::string& folder, const std::string& after,
                                      std::size_t most) = 0;
  // The entry of exactly that host name in the folder (a medium of 8.3 names has none other
  // than its DOS names).
  virtual Stored<std::optional<StoredEntry>> FindHostName(const std::string& folder,
                                                          std::string_view host_name) = 0;
  // The place a new entry named `name` (as typed, CP437) takes in `folder`: upper-case 8.3 on
  // a medium of 8.3 names, as typed elsewhere; code 5 for a name it does not allow.
  virtual Stored<std::string> NewPlace(const std::string& folder, std::string_view name) = 0;
  // The place of the host name `host_name` (checked by the caller) in `folder`; code 5 on a
  // medium of 8.3 names.
  virtual Stored<std::string> HostNamePlace(const std::string& folder,
                                            std::string_view host_name) = 0;
  // Whether new entries may take names no DOS path holds (HostNamePlace): not where new names
  // are made upper-case 8.3, as on a FAT diskette.
  virtual bool HoldsHostNames() = 0;
  // The DOS name (CP437) of the place's last part, when it has one.
  virtual std::optional<std::string> DosNameOf(const std::string& place) = 0;

  virtual std::optional<StoredInfo> Stat(const std::string& place) = 0;
  // The part of an object's ObjectId::object that names it across runs of the machine, where
  // the rest names it within one run only.
  virtual std::uint64_t LastingObject(std::uint64_t object) { return object; }
  // Opens an existing file.
  virtual Stored<std::unique_ptr<StoredFile>> Open(const std::string& place, Access access) = 0;
  // Creates `place` for reading and writing. `existing`: it is a listed file, truncated; else
  // a new name (`exclusive`: never an object that appeared meanwhile).
  virtual Stored<std::unique_ptr<StoredFile>> Create(const std::string& place, bool existing,
                                                     bool exclusive) = 0;
  // `unix_time`: the machine's time, for a medium that stamps folders itself (the host gives
  // its own).
  virtual Stored<> MakeFolder(const std::string& place, std::int64_t unix_time) = 0;
  virtual Stored<> RemoveFolder(const std::string& place) = 0;
  virtual Stored<> Delete(const std::string& place) = 0;
  // Without `replace` an existing `to` is left alone (code 5).
  virtual Stored<> Rename(const std::string& from, const std::string& to, bool replace) = 0;
  virtual Stored<> SetTime(const std::string& place, std::int64_t unix_time) = 0;
  // Whether the medium keeps symbolic links: a host folder's may, a FAT volume's never.
  virtual bool HoldsLinks() { return false; }
  // Makes `place` a symbolic link whose text is `target`, with the modification time
  // `unix_time`. An existing entry there is replaced only with `replace`, and only a file or a
  // link; code 5 where the medium keeps no links.
  virtual Stored<> MakeLink(const std::string&, const std::string&, std::int64_t, bool) {
    return Stored<>::Failed(doserr::kAccessDenied);
  }

  virtual DiskFree FreeSpace() = 0;
  // Puts everything written onto the medium.
  virtual void Flush() = 0;
};

// Walk's way down, for a storage that finds one name in one folder with `find`.
Stored<Walked> WalkDown(std::string root, const std::vector<std::string>& parts,
                        const std::function<Stored<std::optional<StoredEntry>>(
                            const std::string& folder, std::string_view name)>& find);
// A name a new file or folder may take on any medium: no control character, none of
// "*?<>|: and not empty.
bool ValidNewName(std::string_view name);

}  // namespace platform::dos

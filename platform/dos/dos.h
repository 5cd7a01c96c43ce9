// SPDX-License-Identifier: MIT
// The machine's DOS file services: drives, DOS paths, one current drive and one current
// directory per drive, handles, file times, free space and DOS error codes. Every path is
// confined to its drive's medium (a host folder, a FAT diskette). Paths and names are CP437 text.
// Failures throw platform::DosError with the DOS code; a drive that is not ready first asks the
// critical-error handler (retry, fail with 71, or abort). All members are safe to call from several
// threads.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/core/calendar.h"
#include "platform/core/dos_stamp.h"
#include "platform/core/errors.h"

namespace platform::dos {

// The stamps and attributes of the FAT directory (platform/core/dos_stamp.h).
using platform::FileStamp;
using platform::PackStamp;
using platform::UnpackStamp;
namespace attr = platform::attr;

struct DirEntry {
  std::string name;  // 8.3 name as DOS shows it; a long host name shows as its alias NAME~1.EXT
  std::string long_name;  // the full host name (CP437 as far as it goes); equals name for 8.3 names
  std::string host_name;  // the host's own name, its bytes as they stand (UTF-8)
  std::uint8_t attributes = 0;
  std::uint64_t size = 0;
  FileStamp stamp;             // local date and time, 2-second resolution
  std::int64_t unix_time = 0;  // modification time, seconds since the epoch (UTC)
  // The host object behind the name: equal for two names (links) of one folder.
  std::uint64_t host_device = 0;
  std::uint64_t host_inode = 0;
  // A FIFO, socket or device, never opened; and the host's permission bits (0: none kept).
  bool host_special = false;
  std::uint32_t host_mode = 0;
  // A symbolic link of the host, shown as a file of its text's length and never opened (Access
  // denied): its text as the host keeps it.
  bool host_link = false;
  std::string host_link_target;
};

// The free-space query's four figures, 16-bit as DOS gives them.
struct DiskFree {
  std::int16_t sectors_per_cluster = 0;
  std::int16_t free_clusters = 0;
  std::int16_t bytes_per_sector = 0;
  std::int16_t total_clusters = 0;
};

enum class Access { kRead, kWrite, kReadWrite };
using Handle = int;

// Where an open file lives: the drive, the medium that was in it when the file was opened and
// the object on it. The clean-ups below act on that one file on that one medium, whatever the
// drive holds by the time they run, even after the handle is closed.
struct FileOrigin {
  char drive = 0;
  std::string path;    // the full DOS path it was opened by: "A:\DATA1221.LZH"
  std::string volume;  // the medium's label, "" for none
  std::string identity;
  std::string lasting_identity;  // the medium's, as Volume has it
  std::string place;             // where the medium's storage finds it
  std::uint64_t host_device = 0;
  std::uint64_t host_inode = 0;
  std::int64_t birth = 0;  // as the storage told it when the file was opened, 0 when it did not
  // Holds the host object while the origin lives, so that its identity is never given to a
  // file made after it was deleted.
  std::shared_ptr<const void> pin;
};

// A search of one folder as DOS's find first and find next keep it: what it looks for and its
// place in the folder's listing, never the listing itself.
struct Search {
  Search(std::string pattern_in, std::uint8_t attributes_in)
      : pattern(std::move(pattern_in)), attributes(attributes_in) {}
  std::string pattern;
  std::uint8_t attributes = 0;
  std::string after;  // the medium's mark of the place to go on from ("" before the first)
  bool started = false;
  bool ended = false;
};

enum class CriticalAnswer { kRetry, kFail, kAbort };
// Asked when drive `letter` is not ready, or holds another medium than the one an open file or
// a clean-up is bound to (Dos::AwaitedVolume then names it); the default handler answers kFail.
using CriticalErrorHandler = std::function<CriticalAnswer(char letter, bool writing)>;
// Thrown when the critical-error handler answers kAbort: the running DOS program ends, past
// every handler of DosError, and the interpreter that ran it goes on with its next line.
class AbortProgram : public std::exception {
 public:
  const char* what() const noexcept override { return "the program was aborted"; }
};

class Dos {
 public:
  virtual ~Dos() = default;

  // Drives, as upper-case letters.
  virtual bool DriveExists(char letter) const = 0;
  virtual char CurrentDrive() const = 0;
  virtual void SetCurrentDrive(char letter) = 0;
  // The current directory of a drive without drive and leading "\": "" at the root, "DATA\SUB".
  virtual std::string CurrentDirectory(char letter) = 0;
  virtual void ChangeDirectory(std::string_view path) = 0;
  virtual void MakeDirectory(std::string_view path) = 0;
  virtual void RemoveDirectory(std::string_view path) = 0;
  // "C:\DATA\FILE.TXT" for any path (resolved against the current drive and directory).
  virtual std::string FullPath(std::string_view path) = 0;

  // Files.
  virtual Handle Open(std::string_view path, Access access) = 0;
  virtual Handle Create(std::string_view path) = 0;  // an existing file is truncated
  // Creates a file only where none of that name exists; DosError 80 otherwise.
  virtual Handle CreateNew(std::string_view path) = 0;
  // Reads and seeks of a file opened on a diskette happen only on that diskette: with another
  // one in the drive they ask for it back (critical error), and fail with 71.
  virtual std::size_t Read(Handle handle, std::span<char> buffer) = 0;
  // Writes what fits; throws DosError 61 (disk full) when not all of it did. A write, and the
  // close that stamps the file, happen only on the medium the file was opened on: with another
  // diskette in the drive a write asks for it back (critical error), and fails with 71.
  virtual std::size_t Write(Handle handle, std::span<const char> data) = 0;
  virtual std::uint64_t Seek(Handle handle, std::int64_t offset, int whence) = 0;
  virtual void Close(Handle handle) = 0;
  virtual FileStamp GetStamp(Handle handle) = 0;
  virtual void SetStamp(Handle handle, FileStamp stamp) = 0;
  // The time, to the second, the file takes when it is closed (SetStamp's has two seconds).
  virtual void StampUnixTime(Handle handle, std::int64_t unix_time) = 0;
  // The host permission bits (07777) the file takes when it is closed, where its medium keeps
  // them.
  virtual void StampHostMode(Handle, std::uint32_t) {}
  virtual void Delete(std::string_view path) = 0;
  virtual FileOrigin OriginOf(Handle handle) = 0;
  // Whether the file is on a medium much slower than a disk (a real floppy drive), where a
  // tool shows how far it has come.
  virtual bool OnSlowMedium(Handle) { return false; }
  // Opens again the very file `origin` names, on its own medium, with a position of its own
  // (a worker thread's own handle on a file opened elsewhere). With another medium (or none) in
  // the drive the critical-error handler is asked for it; after Fail, DosError 71. DosError 2
  // when its name there no longer leads to that file.
  virtual Handle Reopen(const FileOrigin& origin, Access access) = 0;
  // Deletes the file `origin` names from its own medium. Nothing is done when its name there
  // no longer leads to that file. With another medium (or none) in the drive the critical-error
  // handler is asked for it; after Fail, DosError 71 and the file stays.
  virtual void DeleteOrigin(const FileOrigin& origin) = 0;
  // Renames the file `origin` names on its own medium, as Rename does, asking for the medium
  // as DeleteOrigin does; DosError 2 when its name no longer leads to that file.
  virtual void RenameOrigin(const FileOrigin& origin, std::string_view to, bool replace) = 0;
  // Temporary files and folders a program makes for its own work: marked, each is removed by
  // RemoveTemporaries (when the machine is stopped, or at the next clean-up after a run that was
  // killed) unless it was unmarked first. A mark names the object itself on its medium, never
  // only its name: a file that took the name later is never removed.
  virtual void MarkTemporary(const FileOrigin& origin) = 0;
  virtual void UnmarkTemporary(const FileOrigin& origin) = 0;
  // The origin of the file or folder `path` names now (a folder has no handle to ask).
  virtual FileOrigin OriginOfPath(std::string_view path) = 0;
  // Removes every marked object on the medium now in its drive (a folder whole), asking for
  // nothing; the marks of objects on media that are not in their drives stay.
  virtual void RemoveTemporaries() = 0;
  // Renames within a drive; with `replace` an existing target is replaced in one step.
  virtual void Rename(std::string_view from, std::string_view to, bool replace = false) = 0;
  virtual std::optional<DirEntry> Stat(std::string_view path) = 0;
  // Files whose names no DOS path holds (':' '?' '"' '|' '\\', a control character, a
  // trailing dot...), named by their exact host name in `folder` (a DOS path, "" for the
  // current directory). A name that is empty, "." or "..", holds '/' or NUL, or is a device
  // name is refused with DosError 5.
  virtual std::optional<DirEntry> StatHostName(std::string_view folder,
                                               std::string_view host_name) = 0;
  // Whether new files in `folder` may take such names: not on a diskette's 8.3 FAT.
  virtual bool HoldsHostNames(std::string_view folder) = 0;
  // MakeDirectory of a folder of such a name (or any host name, such as one that differs from
  // a folder there only in case); DosError 5 when an entry has that very name.
  virtual void MakeDirectoryHostName(std::string_view folder, std::string_view host_name) = 0;
  // RenameOrigin to such a name; a read-only file of that name is never replaced.
  virtual void RenameOriginToHostName(const FileOrigin& origin, std::string_view folder,
                                      std::string_view host_name, bool replace) = 0;
  virtual void SetUnixTime(std::string_view path, std::int64_t unix_time) = 0;
  // Whether new entries in `folder` may be symbolic links: not on a diskette's FAT.
  virtual bool HoldsLinks(std::string_view) { return false; }
  // Makes a symbolic link whose text is `target`, with the time `unix_time`: at the DOS path
  // `path`, or with a `host_name`, by that exact host name in the folder `path`. An existing
  // file or link there is replaced only with `replace`, and never a read-only file or a folder
  // (DosError 5); DosError 5 too where the medium keeps no links.
  virtual void MakeLink(std::string_view path, std::string_view /*host_name*/,
                        std::string_view /*target*/, std::int64_t /*unix_time*/, bool /*replace*/) {
    throw DosError(doserr::kAccessDenied, std::string(path));
  }
  // Find first / find next as one list, in directory order; DOS wildcards (* and ?), with
  // `*.*` matching every name. Directories and volume labels only when `attributes` asks.
  virtual std::vector<DirEntry> Find(std::string_view pattern, std::uint8_t attributes) = 0;
  // The same a part at a time: the entries Find gives among the next `most` of the folder's
  // listing (none, at times, before the search has ended), and the search moved past them. A
  // call that throws leaves the search where it was, to be made again. An entry made or
  // removed meanwhile is given or not; no other is given twice or passed over.
  virtual std::vector<DirEntry> FindNext(Search& search, std::size_t most) = 0;

  // Drives' figures.
  virtual DiskFree FreeSpace(char letter) = 0;
  virtual std::string VolumeLabel(char letter) = 0;
  virtual std::uint32_t SerialNumber(char letter) = 0;

  // Returns the handler it replaces.
  virtual CriticalErrorHandler SetCriticalErrorHandler(CriticalErrorHandler handler) = 0;
  // While the handler is asked about drive `letter` because another medium is in it: the label
  // of the one wanted back ("" for a medium without a label). Nothing otherwise.
  virtual std::optional<std::string> AwaitedVolume(char letter) = 0;
  // Asks the critical-error handler on the calling thread as a drive call would, AwaitedVolume
  // naming `awaited` and MediumFaultText giving `fault` meanwhile: for a question that another
  // thread's call handed over.
  virtual CriticalAnswer AskCritical(char letter, bool writing,
                                     const std::optional<std::string>& awaited,
                                     const std::optional<std::string>& fault) = 0;
  // While the handler is asked about a fault of the medium in drive `letter`: its words
  // ("General failure", "Write protect error", "Not ready"). Nothing otherwise.
  virtual std::optional<std::string> MediumFaultText(char) { return std::nullopt; }

  // DOS's verify flag (VERIFY ON): while it is on, every sector written to a diskette is read
  // back from the medium and compared, a difference asked about as a write fault. Off to begin
  // with.
  virtual bool Verify() const { return false; }
  virtual void SetVerify(bool) {}
};

}  // namespace platform::dos

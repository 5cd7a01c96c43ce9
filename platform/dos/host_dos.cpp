// SPDX-License-Identifier: MIT
#include "platform/dos/host_dos.h"

#include <atomic>
#include <limits>
#include <mutex>

#include "platform/core/text.h"
#include "platform/dos/critical_question.h"
#include "platform/dos/handle_table.h"
#include "platform/dos/host_names.h"
#include "platform/dos/host_time.h"
#include "platform/dos/marked_temporaries.h"
#include "platform/dos/names.h"
#include "platform/dos/path_resolver.h"

namespace fs = std::filesystem;

namespace platform::dos {
namespace {

// NUL, and PRN and AUX, which have nothing connected: what is written goes nowhere and a read
// finds the end at once. CON is the interpreter's to connect: it never becomes a file here.
bool IsSinkDevice(std::string_view path) {
  const auto device = DeviceName(path);
  if (device == "CON") throw DosError(doserr::kAccessDenied, std::string(path));
  return device.has_value();
}

// A failed read or write fails with the medium's fault where it told one.
int FailureCode(const Moved& moved) { return moved.code ? moved.code : doserr::kAccessDenied; }

// A diskette's FAT keeps a file's time to two seconds: the time it would hold, on the host too,
// so that every tool that reads the medium finds the same time.
std::int64_t TimeItHolds(bool diskette, std::int64_t unix_time) {
  if (!diskette) return unix_time;
  return UnixOfStamp(StampOfUnix(unix_time));
}

// The DOS services put together: the drives and paths, the handles, the critical-error
// question, the temporaries and the host names each in a class of their own; the file and
// folder calls here.
class HostDos final : public Dos {
 public:
  HostDos(std::map<char, std::unique_ptr<Drive>> drives, std::function<DateTime()> clock,
          std::optional<fs::path> temporaries)
      : drives_(std::move(drives), question_),
        clock_(std::move(clock)),
        temporaries_(drives_, std::move(temporaries)),
        host_names_(drives_) {
    // What a killed run left is removed when the machine starts, from the media in their
    // drives then, and from each other one the moment the machine finds it in its drive.
    drives_.OnNewMedium([this](char letter) { temporaries_.RemoveLeftOvers(letter); });
    temporaries_.RemoveLeftOvers();
  }

  bool DriveExists(char letter) const override { return drives_.Exists(letter); }
  char CurrentDrive() const override { return drives_.CurrentDrive(); }
  void SetCurrentDrive(char letter) override { drives_.SetCurrentDrive(letter); }
  std::string CurrentDirectory(char letter) override { return drives_.CurrentDirectory(letter); }

  void ChangeDirectory(std::string_view path) override {
    Located at = drives_.Locate(path, false);
    if (!at.IsRoot() && (!at.entry || !at.entry->directory))
      throw DosError(doserr::kPathNotFound, std::string(path));
    drives_.SetCurrentDirectory(at.path.drive,
                                at.IsRoot() ? std::string() : at.ShortPathOf(at.entry->short_name));
  }

  void MakeDirectory(std::string_view path) override {
    Located at = drives_.Locate(path, true);
    if (at.IsRoot() || at.entry) throw DosError(doserr::kAccessDenied, std::string(path));
    Take(at.volume.storage->MakeFolder(NewPlace(at, path), UnixFromLocal(clock_())), path);
  }

  void RemoveDirectory(std::string_view path) override {
    Located at = drives_.Locate(path, true);
    if (at.IsRoot()) throw DosError(doserr::kRemoveCurrentDirectory, std::string(path));
    if (!at.entry || !at.entry->directory) throw DosError(doserr::kPathNotFound, std::string(path));
    if (UpperCase(CurrentDirectory(at.path.drive)) ==
        UpperCase(at.ShortPathOf(at.entry->short_name)))
      throw DosError(doserr::kRemoveCurrentDirectory, std::string(path));
    Take(at.volume.storage->RemoveFolder(at.Place()), path, doserr::kAccessDenied);
  }

  std::string FullPath(std::string_view path) override {
    const DosPath parsed = drives_.Parse(path);
    return std::string{parsed.drive} + ":\\" + UpperCase(JoinParts(parsed.parts));
  }

  Handle Open(std::string_view path, Access access) override {
    if (IsSinkDevice(path)) return handles_.Add(std::make_shared<OpenFile>(access));
    if (HasWildcards(path)) throw DosError(doserr::kFileNotFound, std::string(path));
    Located at = drives_.Locate(path, access != Access::kRead);
    if (at.IsRoot() || !at.entry) throw DosError(doserr::kFileNotFound, std::string(path));
    std::string place = at.Place();
    if (at.entry->directory || (access != Access::kRead && IsReadOnly(at.volume, place)))
      throw DosError(doserr::kAccessDenied, std::string(path));
    auto io = Take(at.volume.storage->Open(place, access), path);
    return handles_.Add(MakeFile(std::move(io), at, std::move(place), access, path));
  }

  Handle Create(std::string_view path) override { return CreateFile(path, false); }
  Handle CreateNew(std::string_view path) override { return CreateFile(path, true); }

  std::size_t Read(Handle handle, std::span<char> buffer) override {
    auto file = handles_.Get(handle);
    std::lock_guard lock(file->mutex);
    if (file->access == Access::kWrite) throw DosError(doserr::kAccessDenied, file->subject);
    if (!file->io) return 0;
    OnItsMedium(*file);
    Moved got;
    do got = file->io->Read(buffer);
    while (got.failed && GivenBack(*file, false));
    if (got.failed) throw DosError(FailureCode(got), file->subject);
    return got.bytes;
  }

  std::size_t Write(Handle handle, std::span<const char> data) override {
    auto file = handles_.Get(handle);
    std::lock_guard lock(file->mutex);
    if (file->access == Access::kRead) throw DosError(doserr::kAccessDenied, file->subject);
    if (!file->io) return data.size();
    // A diskette's file is written only on its own diskette.
    if (file->layout) drives_.Ready(file->origin.drive, true, file->subject, &file->origin);
    Moved done;
    do done = file->io->Write(data);
    while (done.failed && GivenBack(*file, true));
    file->written = true;
    if (done.failed) throw DosError(FailureCode(done), file->subject);
    if (done.bytes < data.size()) throw DosError(doserr::kDiskFull, file->subject);
    return done.bytes;
  }

  std::uint64_t Seek(Handle handle, std::int64_t offset, int whence) override {
    auto file = handles_.Get(handle);
    std::lock_guard lock(file->mutex);
    if (!file->io) return 0;
    OnItsMedium(*file);
    const std::int64_t at = file->io->Seek(offset, whence);
    if (at < 0) throw DosError(doserr::kAccessDenied, file->subject);
    return static_cast<std::uint64_t>(at);
  }

  void Close(Handle handle) override {
    const std::shared_ptr<OpenFile> file = handles_.Take(handle);
    std::lock_guard lock(file->mutex);
    if (!file->io) return;
    const std::unique_ptr<StoredFile> io = std::move(file->io);
    // Stamping a written file whose diskette was taken out would write to a medium not in
    // the drive: the diskette is asked for back, as for a write.
    const bool stamped = file->stamp || file->unix_time;
    if (file->layout && (file->written || stamped))
      drives_.Ready(file->origin.drive, true, file->subject, &file->origin);
    const bool flushed = io->Flush();
    if (file->unix_time)
      io->SetTime(TimeItHolds(file->removable, *file->unix_time));
    else if (stamped || file->written)
      io->SetTime(TimeItHolds(file->removable,
                              UnixFromLocal(file->stamp ? UnpackStamp(*file->stamp) : clock_())));
    // A diskette's FAT keeps no permission bits.
    if (file->host_mode && !file->removable && !file->layout) io->SetMode(*file->host_mode);
    if (!flushed) throw DosError(doserr::kDiskFull, file->subject);
    // A diskette's file written and closed is on the medium itself, not only in a cache.
    if (file->removable && (stamped || file->written || file->unix_time)) file->storage->Flush();
  }

  FileStamp GetStamp(Handle handle) override {
    auto file = handles_.Get(handle);
    std::lock_guard lock(file->mutex);
    if (file->stamp) return *file->stamp;
    if (file->unix_time) return StampOfUnix(*file->unix_time);
    if (!file->io) return PackStamp(clock_());
    return StampOfUnix(file->io->Time());
  }

  void SetStamp(Handle handle, FileStamp stamp) override {
    auto file = handles_.Get(handle);
    std::lock_guard lock(file->mutex);
    file->stamp = stamp;
    file->unix_time.reset();
  }

  void StampHostMode(Handle handle, std::uint32_t mode) override {
    auto file = handles_.Get(handle);
    std::lock_guard lock(file->mutex);
    file->host_mode = mode;
  }

  void StampUnixTime(Handle handle, std::int64_t unix_time) override {
    auto file = handles_.Get(handle);
    std::lock_guard lock(file->mutex);
    file->unix_time = unix_time;
    file->stamp.reset();
  }

  void Delete(std::string_view path) override {
    if (HasWildcards(path)) throw DosError(doserr::kFileNotFound, std::string(path));
    Located at = drives_.Locate(path, true);
    if (at.IsRoot() || !at.entry) throw DosError(doserr::kFileNotFound, std::string(path));
    if (at.entry->directory || IsReadOnly(at.volume, at.Place()))
      throw DosError(doserr::kAccessDenied, std::string(path));
    Take(at.volume.storage->Delete(at.Place()), path, doserr::kAccessDenied);
  }

  FileOrigin OriginOf(Handle handle) override {
    auto file = handles_.Get(handle);
    std::lock_guard lock(file->mutex);
    FileOrigin origin = file->origin;
    if (file->io) origin.pin = file->io->Pin();
    return origin;
  }

  bool OnSlowMedium(Handle handle) override {
    auto file = handles_.Get(handle);
    std::lock_guard lock(file->mutex);
    return file->slow;
  }

  Handle Reopen(const FileOrigin& origin, Access access) override {
    if (!origin.drive) return handles_.Add(std::make_shared<OpenFile>(access));
    const bool writing = access != Access::kRead;
    const Volume volume = drives_.Ready(origin.drive, writing, origin.path, &origin);
    const auto info = volume.storage->Stat(origin.place);
    if (!info || info->id != ObjectId{origin.host_device, origin.host_inode})
      throw DosError(doserr::kFileNotFound, origin.path);
    if (writing && info->read_only) throw DosError(doserr::kAccessDenied, origin.path);
    auto io = Take(volume.storage->Open(origin.place, access), origin.path);
    // The name may have been given to another file between the look and the open.
    if (io->Id() != ObjectId{origin.host_device, origin.host_inode})
      throw DosError(doserr::kFileNotFound, origin.path);
    return handles_.Add(
        std::make_shared<OpenFile>(std::move(io), volume, origin, access, origin.path));
  }

  void MarkTemporary(const FileOrigin& origin) override { temporaries_.Mark(origin); }
  void UnmarkTemporary(const FileOrigin& origin) override { temporaries_.Unmark(origin); }
  void RemoveTemporaries() override { temporaries_.RemoveAll(); }

  FileOrigin OriginOfPath(std::string_view path) override {
    const Located at = drives_.Locate(path, false);
    const auto info = at.volume.storage->Stat(at.Place());
    if (!info) throw DosError(doserr::kFileNotFound, std::string(path));
    FileOrigin origin = OriginOn(at, at.Place(), info->id);
    origin.path = FullPath(path);
    return origin;
  }

  void DeleteOrigin(const FileOrigin& origin) override {
    if (!origin.drive) return;  // a device
    const Volume volume = drives_.Ready(origin.drive, true, origin.path, &origin);
    if (!StillNamed(volume, origin)) return;
    Take(volume.storage->Delete(origin.place), origin.path, doserr::kAccessDenied);
  }

  void RenameOrigin(const FileOrigin& origin, std::string_view to, bool replace) override {
    if (!origin.drive) throw DosError(doserr::kAccessDenied, std::string(to));
    const Volume volume = drives_.Ready(origin.drive, true, origin.path, &origin);
    if (!StillNamed(volume, origin)) throw DosError(doserr::kFileNotFound, origin.path);
    const Located target = drives_.Locate(to, true, &origin);
    Move(origin.place, target, to, replace);
  }

  void Rename(std::string_view from, std::string_view to, bool replace) override {
    Located source = drives_.Locate(from, true);
    if (source.IsRoot() || !source.entry) throw DosError(doserr::kFileNotFound, std::string(from));
    Located target = drives_.Locate(to, true);
    if (target.path.drive != source.path.drive)
      throw DosError(doserr::kNotSameDevice, std::string(to));
    Move(source.Place(), target, to, replace);
  }

  std::optional<DirEntry> Stat(std::string_view path) override {
    if (HasWildcards(path)) return std::nullopt;
    Located at;
    try {
      at = drives_.Locate(path, false);
    } catch (const DosError& error) {
      if (error.code() == doserr::kPathNotFound) return std::nullopt;
      throw;
    }
    if (at.IsRoot()) {
      DirEntry root;
      root.name = root.long_name = "\\";
      root.attributes = attr::kDirectory;
      if (const auto info = at.volume.storage->Stat(at.Place())) {
        root.host_device = info->id.device;
        root.host_inode = info->id.object;
      }
      return root;
    }
    if (!at.entry) return std::nullopt;
    return Describe(at.volume, *at.entry);
  }

  std::optional<DirEntry> StatHostName(std::string_view folder,
                                       std::string_view host_name) override {
    return host_names_.Stat(folder, host_name);
  }

  bool HoldsHostNames(std::string_view folder) override { return host_names_.HeldIn(folder); }

  void MakeDirectoryHostName(std::string_view folder, std::string_view host_name) override {
    host_names_.MakeFolder(folder, host_name, UnixFromLocal(clock_()));
  }

  void RenameOriginToHostName(const FileOrigin& origin, std::string_view folder,
                              std::string_view host_name, bool replace) override {
    host_names_.RenameOriginTo(origin, folder, host_name, replace);
  }

  void SetUnixTime(std::string_view path, std::int64_t unix_time) override {
    Located at = drives_.Locate(path, true);
    if (at.IsRoot() || !at.entry) throw DosError(doserr::kFileNotFound, std::string(path));
    Take(at.volume.storage->SetTime(at.Place(), TimeItHolds(at.volume.removable, unix_time)), path,
         doserr::kAccessDenied);
  }

  bool HoldsLinks(std::string_view folder) override {
    return drives_.Locate(InFolder(folder, "."), false).volume.storage->HoldsLinks();
  }

  void MakeLink(std::string_view path, std::string_view host_name, std::string_view target,
                std::int64_t unix_time, bool replace) override {
    if (!host_name.empty())
      return host_names_.MakeLink(path, host_name, target, unix_time, replace);
    const Located at = drives_.Locate(path, true);
    if (at.IsRoot()) throw DosError(doserr::kAccessDenied, std::string(path));
    const std::string place = at.entry ? at.entry->place : NewPlace(at, path);
    MakeLinkAt(at.volume, place, at.entry, target, unix_time, replace, path);
  }

  std::vector<DirEntry> Find(std::string_view pattern, std::uint8_t attributes) override {
    Search search{std::string(pattern), attributes};
    return FindNext(search, std::numeric_limits<std::size_t>::max());
  }

  std::vector<DirEntry> FindNext(Search& search, std::size_t most) override {
    if (search.ended) return {};
    const std::string_view pattern = search.pattern;
    const auto [folder_part, name_part] = SplitPath(pattern, kDosOrSlashSeparators);
    std::string name_pattern(name_part);
    if (name_pattern.empty()) name_pattern = "*.*";
    const Located at = drives_.LocateFolder(std::string(folder_part) + ".", pattern, false);
    std::vector<DirEntry> found;
    if (!search.started && (search.attributes & attr::kVolume) && at.IsRoot() &&
        !at.volume.label.empty()) {
      DirEntry label;
      label.name = label.long_name = at.volume.label;
      label.attributes = attr::kVolume;
      found.push_back(label);
    }
    if (search.attributes == attr::kVolume) {
      search.started = search.ended = true;
      return found;
    }
    const ListedPart part =
        Take(at.volume.storage->ListPart(at.Place(), search.after, most), pattern);
    const std::string upper_pattern = UpperCase(name_pattern);
    for (const StoredEntry& entry : part.entries) {
      if (entry.directory && !(search.attributes & attr::kDirectory)) continue;
      if (!WildcardMatch(name_pattern, entry.short_name) &&
          UpperCase(entry.long_name) != upper_pattern)
        continue;
      if (auto described = Describe(at.volume, entry)) found.push_back(std::move(*described));
    }
    search.started = true;
    search.after = part.next;
    search.ended = !part.more;
    return found;
  }

  DiskFree FreeSpace(char letter) override {
    letter = UpperChar(letter);
    if (!DriveExists(letter)) {
      DiskFree none;
      none.sectors_per_cluster = -1;
      return none;
    }
    return drives_.Ready(letter, false, std::string{letter, ':'}).storage->FreeSpace();
  }

  std::string VolumeLabel(char letter) override {
    return drives_.Ready(drives_.Checked(letter), false, std::string{letter, ':'}).label;
  }

  std::uint32_t SerialNumber(char letter) override {
    return drives_.Ready(drives_.Checked(letter), false, std::string{letter, ':'}).serial;
  }

  CriticalErrorHandler SetCriticalErrorHandler(CriticalErrorHandler handler) override {
    return question_.SetHandler(std::move(handler));
  }

  CriticalAnswer AskCritical(char letter, bool writing, const std::optional<std::string>& awaited,
                             const std::optional<std::string>& fault) override {
    return *question_.Ask(drives_.Checked(letter), writing, awaited, fault);
  }

  std::optional<std::string> AwaitedVolume(char letter) override {
    return question_.Awaited(UpperChar(letter));
  }

  std::optional<std::string> MediumFaultText(char letter) override {
    return question_.FaultText(UpperChar(letter));
  }

  bool Verify() const override { return verify_; }

  void SetVerify(bool on) override {
    std::lock_guard lock(verify_mutex_);
    drives_.SetVerify(on);
    verify_ = on;
  }

 private:
  Handle CreateFile(std::string_view path, bool only_new) {
    if (IsSinkDevice(path)) return handles_.Add(std::make_shared<OpenFile>(Access::kReadWrite));
    if (HasWildcards(path)) throw DosError(doserr::kPathNotFound, std::string(path));
    Located at = drives_.Locate(path, true);
    if (at.IsRoot()) throw DosError(doserr::kAccessDenied, std::string(path));
    std::string place;
    if (at.entry) {
      if (only_new) throw DosError(doserr::kFileExists, std::string(path));
      place = at.Place();
      if (at.entry->directory || IsReadOnly(at.volume, place))
        throw DosError(doserr::kAccessDenied, std::string(path));
    } else {
      place = NewPlace(at, path);
    }
    auto io = Take(at.volume.storage->Create(place, at.entry.has_value(), only_new), path);
    auto file = MakeFile(std::move(io), at, std::move(place), Access::kReadWrite, path);
    file->written = true;
    return handles_.Add(std::move(file));
  }

  // A read or seek of a file on a medium that can be swapped: only with that medium in the drive.
  void OnItsMedium(OpenFile& file) {
    if (file.removable) drives_.Ready(file.origin.drive, false, file.subject, &file.origin);
  }

  // After a failed access to a file on a medium that can be swapped: when another medium is in
  // the drive by now (a diskette changed in the middle of the access, an invalid disk change),
  // asks for the file's own one back as Ready does, and gives true to try the access again.
  bool GivenBack(OpenFile& file, bool writing) {
    if (!file.removable) return false;
    const auto now = drives_.Mount(file.origin.drive);
    if (!now || now->identity == file.origin.identity) return false;
    drives_.Ready(file.origin.drive, writing, file.subject, &file.origin);
    return true;
  }

  // Gives the file `source` the name `to` located at `target`, on the same drive.
  static void Move(const std::string& source, const Located& target, std::string_view to,
                   bool replace) {
    if (target.IsRoot()) throw DosError(doserr::kAccessDenied, std::string(to));
    std::string destination;
    if (target.entry && target.Place() != source) {
      if (!replace || target.entry->directory)
        throw DosError(doserr::kAccessDenied, std::string(to));
      destination = target.Place();
    } else {
      destination = NewPlace(target, to);
    }
    Take(target.volume.storage->Rename(source, destination, true), to, doserr::kAccessDenied);
  }

  // The origin of the object at `place`, found at `at`, without its DOS path.
  static FileOrigin OriginOn(const Located& at, std::string place, ObjectId id) {
    FileOrigin origin;
    origin.drive = at.path.drive;
    origin.volume = at.volume.label;
    origin.identity = at.volume.identity;
    origin.lasting_identity = at.volume.lasting_identity;
    origin.place = std::move(place);
    origin.host_device = id.device;
    origin.host_inode = id.object;
    return origin;
  }

  std::shared_ptr<OpenFile> MakeFile(std::unique_ptr<StoredFile> io, const Located& at,
                                     std::string place, Access access, std::string_view subject) {
    const std::string name = at.volume.storage->DosNameOf(place).value_or(at.path.parts.back());
    FileOrigin origin = OriginOn(at, std::move(place), io->Id());
    origin.path = std::string{origin.drive} + ":\\" + at.ShortPathOf(name);
    origin.birth = io->Birth();
    return std::make_shared<OpenFile>(std::move(io), at.volume, std::move(origin), access,
                                      std::string(subject));
  }

  CriticalQuestion question_;
  PathResolver drives_;
  std::mutex verify_mutex_;  // one change of the flag at a time, onto every drive
  std::atomic<bool> verify_{false};
  std::function<DateTime()> clock_;
  HandleTable handles_;
  MarkedTemporaries temporaries_;
  HostNames host_names_;
};

}  // namespace

std::unique_ptr<Dos> MakeHostDos(std::map<char, std::unique_ptr<Drive>> drives,
                                 std::function<DateTime()> clock,
                                 std::optional<std::filesystem::path> temporaries) {
  return std::make_unique<HostDos>(std::move(drives), std::move(clock), std::move(temporaries));
}

}  // namespace platform::dos

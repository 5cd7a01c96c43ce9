#include "platform/dos/host_dos.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <unordered_map>

#include "platform/core/cp437.h"
#include "platform/core/text.h"
#include "platform/dos/diskette_space.h"
#include "platform/dos/dos_path.h"
#include "platform/dos/file_buffer.h"
#include "platform/dos/host_time.h"
#include "platform/dos/located.h"
#include "platform/dos/names.h"
#include "platform/dos/open_inside.h"

namespace fs = std::filesystem;

namespace platform::dos {
namespace {

constexpr Handle kFirstHandle = 5;
constexpr std::size_t kMaxOpenFiles = 250;

struct OpenFile {
  std::mutex mutex;
  std::unique_ptr<FileBuffer> io;  // none: the nul device
  FileOrigin origin;
  bool layout = false;
  // On a medium that can be swapped: every read and seek checks that it is still there.
  bool removable = false;
  Access access = Access::kRead;
  bool written = false;
  std::optional<FileStamp> stamp;
  std::string subject;
};

// NUL, and PRN and AUX, which have nothing connected: what is written goes nowhere and a read
// finds the end at once. CON is the interpreter's to connect: it never becomes a file here.
bool IsSinkDevice(std::string_view path) {
  const auto device = DeviceName(path);
  if (device == "CON") throw DosError(doserr::kAccessDenied, std::string(path));
  return device.has_value();
}

class HostDos final : public Dos {
 public:
  HostDos(std::map<char, std::unique_ptr<Drive>> drives, std::function<DateTime()> clock)
      : drives_(std::move(drives)), clock_(std::move(clock)) {
    current_drive_ = drives_.count('C') ? 'C' : drives_.empty() ? 'C' : drives_.begin()->first;
  }

  ~HostDos() override {
    for (auto& [handle, file] : handles_)
      if (file->io) {
        file->io->Flush();
        ::close(file->io->fd());
      }
  }

  bool DriveExists(char letter) const override { return drives_.count(Upper(letter)) > 0; }

  char CurrentDrive() const override {
    std::lock_guard lock(mutex_);
    return current_drive_;
  }

  void SetCurrentDrive(char letter) override {
    letter = Upper(letter);
    if (!DriveExists(letter)) throw DosError(doserr::kInvalidDrive, std::string{letter, ':'});
    std::lock_guard lock(mutex_);
    current_drive_ = letter;
  }

  std::string CurrentDirectory(char letter) override {
    std::lock_guard lock(mutex_);
    return current_dirs_[Upper(letter)];
  }

  void ChangeDirectory(std::string_view path) override {
    Located at = Locate(path, false);
    if (!at.IsRoot() && (!at.entry || !at.entry->directory))
      throw DosError(doserr::kPathNotFound, std::string(path));
    std::vector<std::string> parts = at.short_parts;
    if (!at.IsRoot()) parts.push_back(at.entry->short_name);
    std::lock_guard lock(mutex_);
    current_dirs_[at.path.drive] = JoinParts(parts);
  }

  void MakeDirectory(std::string_view path) override {
    Located at = Locate(path, true);
    if (at.IsRoot() || at.entry) throw DosError(doserr::kAccessDenied, std::string(path));
    const std::string name = NewHostName(at, path);
    if (at.volume.layout) {
      if (at.path.parts.size() == 1 && RootIsFull(at.volume))
        throw DosError(doserr::kAccessDenied, std::string(path));
      if (FreeClusters(at.volume) < 1) throw DosError(doserr::kAccessDenied, std::string(path));
    }
    const InsideFolder folder(at.volume.root, at.folder);
    if (folder.fd() < 0 || ::mkdirat(folder.fd(), name.c_str(), 0777) != 0)
      throw DosError(doserr::kAccessDenied, std::string(path));
    index_.Invalidate(at.folder);
  }

  void RemoveDirectory(std::string_view path) override {
    Located at = Locate(path, true);
    if (at.IsRoot()) throw DosError(doserr::kRemoveCurrentDirectory, std::string(path));
    if (!at.entry || !at.entry->directory) throw DosError(doserr::kPathNotFound, std::string(path));
    std::vector<std::string> parts = at.short_parts;
    parts.push_back(at.entry->short_name);
    if (UpperCase(CurrentDirectory(at.path.drive)) == UpperCase(JoinParts(parts)))
      throw DosError(doserr::kRemoveCurrentDirectory, std::string(path));
    RemoveEntry(at.volume.root, at.Host(), AT_REMOVEDIR, path);
    index_.Invalidate(at.folder);
  }

  std::string FullPath(std::string_view path) override {
    const DosPath parsed = Parse(path);
    return std::string{parsed.drive} + ":\\" + UpperCase(JoinParts(parsed.parts));
  }

  Handle Open(std::string_view path, Access access) override {
    if (IsSinkDevice(path)) return AddHandle(NulFile(access));
    if (HasWildcards(path)) throw DosError(doserr::kFileNotFound, std::string(path));
    Located at = Locate(path, access != Access::kRead);
    if (at.IsRoot() || !at.entry) throw DosError(doserr::kFileNotFound, std::string(path));
    // The read-only attribute keeps writers out, whoever the host user is.
    if (at.entry->directory || (access != Access::kRead && ReadOnly(at.Host())))
      throw DosError(doserr::kAccessDenied, std::string(path));
    static constexpr int kFlags[] = {O_RDONLY, O_WRONLY, O_RDWR};
    const int fd = OpenInside(at.volume.root, at.Host(), kFlags[static_cast<int>(access)], 0);
    if (fd < 0) throw DosError(ErrnoCode(), std::string(path));
    return AddHandle(MakeFile(fd, at, at.Host(), access, path));
  }

  Handle Create(std::string_view path) override { return CreateFile(path, false); }
  Handle CreateNew(std::string_view path) override { return CreateFile(path, true); }

  Handle CreateFile(std::string_view path, bool only_new) {
    if (IsSinkDevice(path)) return AddHandle(NulFile(Access::kReadWrite));
    if (HasWildcards(path)) throw DosError(doserr::kPathNotFound, std::string(path));
    Located at = Locate(path, true);
    if (at.IsRoot()) throw DosError(doserr::kAccessDenied, std::string(path));
    fs::path host;
    int flags = O_RDWR | O_CREAT | O_TRUNC;
    if (at.entry) {
      if (only_new) throw DosError(doserr::kFileExists, std::string(path));
      if (at.entry->directory || ReadOnly(at.Host()))
        throw DosError(doserr::kAccessDenied, std::string(path));
      host = at.Host();
    } else {
      const std::string name = NewHostName(at, path);
      if (at.volume.layout && at.path.parts.size() == 1 && RootIsFull(at.volume))
        throw DosError(doserr::kAccessDenied, std::string(path));
      host = at.folder / name;
      // A name the listing does not show may still be a link that leads out of the drive.
      flags |= O_NOFOLLOW;
      if (only_new) flags |= O_EXCL;
    }
    const int fd = OpenInside(at.volume.root, host, flags, 0644);
    if (fd < 0) throw DosError(ErrnoCode(), std::string(path));
    index_.Invalidate(at.folder);
    auto file = MakeFile(fd, at, host, Access::kReadWrite, path);
    file->written = true;
    return AddHandle(std::move(file));
  }

  std::size_t Read(Handle handle, std::span<char> buffer) override {
    auto file = Get(handle);
    std::lock_guard lock(file->mutex);
    if (file->access == Access::kWrite) throw DosError(doserr::kAccessDenied, file->subject);
    if (!file->io) return 0;
    OnItsMedium(*file, false);
    bool ok = true;
    const std::size_t got = file->io->Read(buffer, ok);
    if (!ok) throw DosError(doserr::kAccessDenied, file->subject);
    return got;
  }

  std::size_t Write(Handle handle, std::span<const char> data) override {
    auto file = Get(handle);
    std::lock_guard lock(file->mutex);
    if (file->access == Access::kRead) throw DosError(doserr::kAccessDenied, file->subject);
    if (!file->io) return data.size();
    std::size_t fits = data.size();
    if (file->layout) fits = RoomOnDiskette(*file, data.size());
    bool ok = true;
    const std::size_t done = file->io->Write(data.first(fits), ok);
    file->written = true;
    if (!ok) throw DosError(doserr::kAccessDenied, file->subject);
    if (done < data.size()) throw DosError(doserr::kDiskFull, file->subject);
    return done;
  }

  std::uint64_t Seek(Handle handle, std::int64_t offset, int whence) override {
    auto file = Get(handle);
    std::lock_guard lock(file->mutex);
    if (!file->io) return 0;
    OnItsMedium(*file, false);
    const std::int64_t at = file->io->Seek(offset, whence);
    if (at < 0) throw DosError(doserr::kAccessDenied, file->subject);
    return static_cast<std::uint64_t>(at);
  }

  void Close(Handle handle) override {
    std::shared_ptr<OpenFile> file;
    {
      std::lock_guard lock(mutex_);
      auto it = handles_.find(handle);
      if (it == handles_.end()) throw DosError(doserr::kInvalidHandle, "");
      file = it->second;
      handles_.erase(it);
    }
    std::lock_guard lock(file->mutex);
    if (!file->io) return;
    const int fd = file->io->fd();
    // Stamping a written file whose diskette was taken out would write to a medium not in
    // the drive: the diskette is asked for back, as for a write.
    if (file->layout && (file->written || file->stamp)) {
      try {
        Ready(file->origin.drive, true, file->subject, &file->origin);
      } catch (...) {
        ::close(fd);
        throw;
      }
    }
    const bool flushed = file->io->Flush();
    if (file->stamp || file->written) {
      const DateTime when = file->stamp ? UnpackStamp(*file->stamp) : clock_();
      const timespec times[2] = {{UnixFromLocal(when), 0}, {UnixFromLocal(when), 0}};
      ::futimens(fd, times);
    }
    ::close(fd);
    if (!flushed) throw DosError(doserr::kDiskFull, file->subject);
  }

  FileStamp GetStamp(Handle handle) override {
    auto file = Get(handle);
    std::lock_guard lock(file->mutex);
    if (file->stamp) return *file->stamp;
    if (!file->io) return PackStamp(clock_());
    struct stat info {};
    ::fstat(file->io->fd(), &info);
    return PackStamp(LocalFromUnix(info.st_mtim.tv_sec));
  }

  void SetStamp(Handle handle, FileStamp stamp) override {
    auto file = Get(handle);
    std::lock_guard lock(file->mutex);
    file->stamp = stamp;
  }

  void Delete(std::string_view path) override {
    if (HasWildcards(path)) throw DosError(doserr::kFileNotFound, std::string(path));
    Located at = Locate(path, true);
    if (at.IsRoot() || !at.entry) throw DosError(doserr::kFileNotFound, std::string(path));
    if (at.entry->directory || ReadOnly(at.Host()))
      throw DosError(doserr::kAccessDenied, std::string(path));
    RemoveEntry(at.volume.root, at.Host(), 0, path);
    index_.Invalidate(at.folder);
  }

  FileOrigin OriginOf(Handle handle) override {
    auto file = Get(handle);
    std::lock_guard lock(file->mutex);
    FileOrigin origin = file->origin;
    if (file->io) {
      const int pin = ::fcntl(file->io->fd(), F_DUPFD_CLOEXEC, 0);
      if (pin < 0) throw DosError(doserr::kTooManyOpenFiles, file->subject);
      origin.pin = std::shared_ptr<const void>(new int(pin), [](const void* held) {
        ::close(*static_cast<const int*>(held));
        delete static_cast<const int*>(held);
      });
    }
    return origin;
  }

  Handle Reopen(const FileOrigin& origin, Access access) override {
    if (!origin.drive) return AddHandle(NulFile(access));
    const bool writing = access != Access::kRead;
    const Volume volume = Ready(origin.drive, writing, origin.path, &origin);
    if (!StillNamed(origin)) throw DosError(doserr::kFileNotFound, origin.path);
    if (writing && ReadOnly(origin.host)) throw DosError(doserr::kAccessDenied, origin.path);
    static constexpr int kFlags[] = {O_RDONLY, O_WRONLY, O_RDWR};
    const int fd =
        OpenInside(volume.root, origin.host, kFlags[static_cast<int>(access)] | O_NOFOLLOW, 0);
    if (fd < 0) throw DosError(ErrnoCode(), origin.path);
    // The name may have been given to another file between the look and the open.
    struct stat info {};
    if (::fstat(fd, &info) != 0 || info.st_dev != origin.host_device ||
        info.st_ino != origin.host_inode) {
      ::close(fd);
      throw DosError(doserr::kFileNotFound, origin.path);
    }
    auto file = std::make_shared<OpenFile>();
    file->io = std::make_unique<FileBuffer>(fd, !volume.layout);
    file->origin = origin;
    file->origin.pin.reset();
    file->layout = volume.layout.has_value();
    file->removable = IsRemovable(volume);
    file->access = access;
    file->subject = origin.path;
    return AddHandle(std::move(file));
  }

  void DeleteOrigin(const FileOrigin& origin) override {
    if (!origin.drive) return;  // a device
    const Volume volume = Ready(origin.drive, true, origin.path, &origin);
    if (!StillNamed(origin)) return;
    RemoveEntry(volume.root, origin.host, 0, origin.path);
    index_.Invalidate(fs::path(origin.host).parent_path());
  }

  void RenameOrigin(const FileOrigin& origin, std::string_view to, bool replace) override {
    if (!origin.drive) throw DosError(doserr::kAccessDenied, std::string(to));
    Ready(origin.drive, true, origin.path, &origin);
    if (!StillNamed(origin)) throw DosError(doserr::kFileNotFound, origin.path);
    const Located target = Locate(to, true, &origin);
    Move(target.volume.root, origin.host, target, to, replace);
  }

  void Rename(std::string_view from, std::string_view to, bool replace) override {
    Located source = Locate(from, true);
    if (source.IsRoot() || !source.entry) throw DosError(doserr::kFileNotFound, std::string(from));
    Located target = Locate(to, true);
    if (target.path.drive != source.path.drive)
      throw DosError(doserr::kNotSameDevice, std::string(to));
    Move(source.volume.root, source.Host(), target, to, replace);
  }

  std::optional<DirEntry> Stat(std::string_view path) override {
    if (HasWildcards(path)) return std::nullopt;
    Located at;
    try {
      at = Locate(path, false);
    } catch (const DosError& error) {
      if (error.code() == doserr::kPathNotFound) return std::nullopt;
      throw;
    }
    if (at.IsRoot()) {
      DirEntry root;
      root.name = root.long_name = "\\";
      root.attributes = attr::kDirectory;
      struct stat info {};
      if (::stat(at.Host().c_str(), &info) == 0) {
        root.host_device = info.st_dev;
        root.host_inode = info.st_ino;
      }
      return root;
    }
    if (!at.entry) return std::nullopt;
    return Describe(at.folder, *at.entry);
  }

  std::optional<DirEntry> StatHostName(std::string_view folder,
                                       std::string_view host_name) override {
    const Located at = LocateFolder(folder, host_name, false);
    const auto index = IndexOf(index_, at.Host(), at.volume);
    const IndexEntry* entry = ByHostName(*index, host_name);
    if (!entry) return std::nullopt;
    return Describe(at.Host(), *entry);
  }

  bool HoldsHostNames(std::string_view folder) override {
    return !Locate(InFolder(folder, "."), false).volume.short_names_only;
  }

  void RenameOriginToHostName(const FileOrigin& origin, std::string_view folder,
                              std::string_view host_name, bool replace) override {
    const std::string subject = InFolder(folder, host_name);
    if (!origin.drive) throw DosError(doserr::kAccessDenied, subject);
    Ready(origin.drive, true, origin.path, &origin);
    if (!StillNamed(origin)) throw DosError(doserr::kFileNotFound, origin.path);
    const Located at = LocateFolder(folder, host_name, true, &origin);
    if (at.volume.short_names_only) throw DosError(doserr::kAccessDenied, subject);
    const fs::path destination = at.Host() / std::string(host_name);
    const auto index = IndexOf(index_, at.Host(), at.volume);
    if (const IndexEntry* entry = ByHostName(*index, host_name);
        entry && destination != origin.host) {
      if (!replace || entry->directory || ReadOnly(destination))
        throw DosError(doserr::kAccessDenied, subject);
    }
    RenameInside(at.volume.root, origin.host, destination, replace, subject);
    index_.Invalidate(at.Host());
  }

  void SetUnixTime(std::string_view path, std::int64_t unix_time) override {
    Located at = Locate(path, true);
    if (at.IsRoot() || !at.entry) throw DosError(doserr::kFileNotFound, std::string(path));
    const timespec times[2] = {{unix_time, 0}, {unix_time, 0}};
    const int fd = OpenInside(at.volume.root, at.Host(), O_RDONLY, 0);
    const bool done = fd >= 0 && ::futimens(fd, times) == 0;
    if (fd >= 0) ::close(fd);
    if (!done) throw DosError(doserr::kAccessDenied, std::string(path));
  }

  std::vector<DirEntry> Find(std::string_view pattern, std::uint8_t attributes) override {
    const auto [folder_part, name_part] = SplitPath(pattern, kDosOrSlashSeparators);
    std::string name_pattern(name_part);
    if (name_pattern.empty()) name_pattern = "*.*";
    Located at = Locate(std::string(folder_part) + ".", false);
    if (!at.IsRoot() && (!at.entry || !at.entry->directory))
      throw DosError(doserr::kPathNotFound, std::string(pattern));
    const fs::path folder = at.Host();
    std::vector<DirEntry> found;
    if ((attributes & attr::kVolume) && at.IsRoot() && !at.volume.label.empty()) {
      DirEntry label;
      label.name = label.long_name = at.volume.label;
      label.attributes = attr::kVolume;
      found.push_back(label);
    }
    if (attributes == attr::kVolume) return found;
    const auto index = IndexOf(index_, folder, at.volume);
    const std::string upper_pattern = UpperCase(name_pattern);
    for (const IndexEntry& entry : index->entries()) {
      if (entry.directory && !(attributes & attr::kDirectory)) continue;
      if (!WildcardMatch(name_pattern, entry.short_name) &&
          UpperCase(entry.long_name) != upper_pattern)
        continue;
      if (auto described = Describe(folder, entry)) found.push_back(std::move(*described));
    }
    return found;
  }

  DiskFree FreeSpace(char letter) override {
    letter = Upper(letter);
    if (!DriveExists(letter)) {
      DiskFree none;
      none.sectors_per_cluster = -1;
      return none;
    }
    const Volume volume = Ready(letter, false, std::string{letter, ':'});
    if (volume.layout) {
      DiskFree free;
      free.sectors_per_cluster = static_cast<std::int16_t>(volume.layout->sectors_per_cluster);
      free.bytes_per_sector = static_cast<std::int16_t>(volume.layout->bytes_per_sector);
      free.total_clusters = static_cast<std::int16_t>(volume.layout->total_clusters);
      free.free_clusters = static_cast<std::int16_t>(FreeClusters(volume));
      return free;
    }
    struct statvfs info {};
    if (::statvfs(volume.root.c_str(), &info) != 0) return ScaledFreeSpace(0, 0);
    return ScaledFreeSpace(static_cast<std::uint64_t>(info.f_blocks) * info.f_frsize,
                           static_cast<std::uint64_t>(info.f_bavail) * info.f_frsize);
  }

  std::string VolumeLabel(char letter) override {
    return Ready(CheckedDrive(letter), false, std::string{letter, ':'}).label;
  }

  std::uint32_t SerialNumber(char letter) override {
    return Ready(CheckedDrive(letter), false, std::string{letter, ':'}).serial;
  }

  CriticalErrorHandler SetCriticalErrorHandler(CriticalErrorHandler handler) override {
    std::lock_guard lock(mutex_);
    std::swap(handler, critical_);
    return handler;
  }

  CriticalAnswer AskCritical(char letter, bool writing,
                             const std::optional<std::string>& awaited) override {
    letter = CheckedDrive(letter);
    std::lock_guard asking(critical_mutex_);
    return Ask(letter, writing, awaited);
  }

  std::optional<std::string> AwaitedVolume(char letter) override {
    std::lock_guard lock(mutex_);
    auto it = awaited_.find(Upper(letter));
    if (it == awaited_.end()) return std::nullopt;
    return it->second;
  }

 private:
  static char Upper(char letter) { return platform::UpperChar(letter); }

  static int ErrnoCode() {
    switch (errno) {
      case ENOENT:
        return doserr::kFileNotFound;
      case ENOSPC:
        return doserr::kDiskFull;
      case EEXIST:
        return doserr::kFileExists;
      case EMFILE:
      case ENFILE:
        return doserr::kTooManyOpenFiles;
      default:
        return doserr::kAccessDenied;
    }
  }

  static bool ReadOnly(const fs::path& host) {
    std::error_code error;
    const fs::perms perms = fs::status(host, error).permissions();
    return !error && (perms & fs::perms::owner_write) == fs::perms::none;
  }

  char CheckedDrive(char letter) const {
    letter = Upper(letter);
    if (!DriveExists(letter)) throw DosError(doserr::kInvalidDrive, std::string{letter, ':'});
    return letter;
  }

  DosPath Parse(std::string_view path) {
    return ParseDosPath(path, CurrentDrive(),
                        [this](char letter) { return CurrentDirectory(letter); });
  }

  // The medium in the drive (with `bound`: the medium of that file, and no other); a drive
  // that is not ready, or holds another medium, asks the critical-error handler.
  Volume Ready(char letter, bool writing, const std::string& subject,
               const FileOrigin* bound = nullptr) {
    Drive& drive = *drives_.at(letter);
    const auto fits = [bound](const std::optional<Volume>& volume) {
      return volume && (!bound || volume->identity == bound->identity);
    };
    for (;;) {
      if (auto volume = drive.Mount(); fits(volume)) return *volume;
      std::lock_guard asking(critical_mutex_);
      if (auto volume = drive.Mount(); fits(volume)) return *volume;
      const CriticalAnswer answer =
          Ask(letter, writing, bound ? std::optional(bound->volume) : std::nullopt);
      if (answer == CriticalAnswer::kFail) throw DosError(doserr::kNotReady, subject);
      if (answer == CriticalAnswer::kAbort) throw AbortProgram{};
    }
  }

  // The handler's answer, AwaitedVolume naming `awaited` while it is asked; critical_mutex_
  // is held.
  CriticalAnswer Ask(char letter, bool writing, const std::optional<std::string>& awaited) {
    CriticalErrorHandler handler;
    {
      std::lock_guard lock(mutex_);
      handler = critical_;
    }
    SetAwaited(letter, awaited);
    CriticalAnswer answer = CriticalAnswer::kFail;
    try {
      if (handler) answer = handler(letter, writing);
    } catch (...) {
      SetAwaited(letter, std::nullopt);
      throw;
    }
    SetAwaited(letter, std::nullopt);
    return answer;
  }

  void SetAwaited(char letter, const std::optional<std::string>& awaited) {
    std::lock_guard lock(mutex_);
    if (awaited)
      awaited_[letter] = *awaited;
    else
      awaited_.erase(letter);
  }

  static bool IsRemovable(const Volume& volume) {
    return volume.layout.has_value() || !volume.listings_cacheable;
  }

  // A read or seek of a file on a medium that can be swapped: only with that medium in the drive.
  void OnItsMedium(OpenFile& file, bool writing) {
    if (file.removable) Ready(file.origin.drive, writing, file.subject, &file.origin);
  }

  // Whether the file's host name still leads to the file itself.
  static bool StillNamed(const FileOrigin& origin) {
    struct stat info {};
    return ::lstat(origin.host.c_str(), &info) == 0 && info.st_dev == origin.host_device &&
           info.st_ino == origin.host_inode;
  }

  // Removes the entry `host` (with `flags` for unlinkat) from its folder, checked to lie
  // inside the drive at the moment of removal.
  static void RemoveEntry(const fs::path& root, const fs::path& host, int flags,
                          std::string_view subject) {
    const InsideFolder folder(root, host.parent_path());
    if (folder.fd() < 0 || ::unlinkat(folder.fd(), host.filename().c_str(), flags) != 0)
      throw DosError(doserr::kAccessDenied, std::string(subject));
  }

  // Gives the host file `source` the name `to` located at `target`, on the same drive, both
  // folders checked to lie inside it at the moment of the rename.
  void Move(const fs::path& root, const fs::path& source, const Located& target,
            std::string_view to, bool replace) {
    if (target.IsRoot()) throw DosError(doserr::kAccessDenied, std::string(to));
    fs::path destination;
    if (target.entry && target.Host() != source) {
      if (!replace || target.entry->directory)
        throw DosError(doserr::kAccessDenied, std::string(to));
      destination = target.Host();
    } else {
      destination = target.folder / NewHostName(target, to);
    }
    RenameInside(root, source, destination, true, to);
    index_.Invalidate(target.folder);
  }

  // Renames `source` to `destination`, both folders checked to lie inside the drive at that
  // moment; without `replace` an existing destination is left alone (Access denied).
  void RenameInside(const fs::path& root, const fs::path& source, const fs::path& destination,
                    bool replace, std::string_view subject) {
    const InsideFolder from(root, source.parent_path());
    const InsideFolder into(root, destination.parent_path());
    if (from.fd() < 0 || into.fd() < 0 ||
        ::renameat2(from.fd(), source.filename().c_str(), into.fd(), destination.filename().c_str(),
                    replace ? 0 : RENAME_NOREPLACE) != 0)
      throw DosError(doserr::kAccessDenied, std::string(subject));
    index_.Invalidate(source.parent_path());
  }

  // The folder `folder` (a DOS path) for an entry named `host_name` exactly; DosError 5 for
  // a name that is no safe single host name, or that DOS would open as a device ("AUX:" too).
  Located LocateFolder(std::string_view folder, std::string_view host_name, bool writing,
                       const FileOrigin* bound = nullptr) {
    const std::string subject = InFolder(folder, host_name);
    if (host_name.empty() || host_name == "." || host_name == ".." ||
        host_name.find_first_of(std::string_view("/\0", 2)) != std::string_view::npos ||
        DeviceName(host_name.substr(0, host_name.find(':'))))
      throw DosError(doserr::kAccessDenied, subject);
    Located at = Locate(InFolder(folder, "."), writing, bound);
    if (!at.IsRoot() && (!at.entry || !at.entry->directory))
      throw DosError(doserr::kPathNotFound, subject);
    return at;
  }

  // "DATA\\NAME" for a name in a folder ("" for the current directory, "C:\\", "DATA").
  static std::string InFolder(std::string_view folder, std::string_view name) {
    const bool joined = folder.empty() || folder.back() == '\\' || folder.back() == ':';
    return std::string(folder) + (joined ? "" : "\\") + std::string(name);
  }

  static const IndexEntry* ByHostName(const DirIndex& index, std::string_view host_name) {
    for (const IndexEntry& entry : index.entries())
      if (entry.host == host_name) return &entry;
    return nullptr;
  }

  // With `bound`: on that file's own medium only, asking for it as Ready does.
  Located Locate(std::string_view path, bool writing, const FileOrigin* bound = nullptr) {
    DosPath parsed = Parse(path);
    const std::string subject(path);
    if (!DriveExists(parsed.drive)) throw DosError(doserr::kInvalidDrive, subject);
    if (bound && parsed.drive != bound->drive) throw DosError(doserr::kNotSameDevice, subject);
    Volume volume = Ready(parsed.drive, writing, subject, bound);
    return LocateOnVolume(index_, std::move(parsed), std::move(volume), subject);
  }

  std::optional<DirEntry> Describe(const fs::path& folder, const IndexEntry& entry) {
    struct stat info {};
    if (::stat((folder / entry.host).c_str(), &info) != 0) return std::nullopt;
    DirEntry out;
    out.name = entry.short_name;
    out.long_name = entry.long_name;
    out.host_name = entry.host;
    out.attributes = entry.directory ? attr::kDirectory : attr::kArchive;
    if (!(info.st_mode & S_IWUSR)) out.attributes |= attr::kReadOnly;
    out.size = entry.directory ? 0 : static_cast<std::uint64_t>(info.st_size);
    out.unix_time = info.st_mtim.tv_sec;
    out.stamp = PackStamp(LocalFromUnix(out.unix_time));
    out.host_device = info.st_dev;
    out.host_inode = info.st_ino;
    return out;
  }

  std::shared_ptr<OpenFile> MakeFile(int fd, const Located& at, const fs::path& host, Access access,
                                     std::string_view subject) {
    auto file = std::make_shared<OpenFile>();
    // Diskette files go straight through: their space is counted write by write.
    file->io = std::make_unique<FileBuffer>(fd, !at.volume.layout);
    FileOrigin& origin = file->origin;
    origin.drive = at.path.drive;
    std::vector<std::string> parts = at.short_parts;
    parts.push_back(cp437::FromUtf8(host.filename().string()).value_or(at.path.parts.back()));
    origin.path = std::string{origin.drive} + ":\\" + JoinParts(parts);
    origin.volume = at.volume.label;
    origin.identity = at.volume.identity;
    origin.host = host.string();
    struct stat info {};
    ::fstat(fd, &info);
    origin.host_device = info.st_dev;
    origin.host_inode = info.st_ino;
    file->layout = at.volume.layout.has_value();
    file->removable = IsRemovable(at.volume);
    file->access = access;
    file->subject = std::string(subject);
    return file;
  }

  static std::shared_ptr<OpenFile> NulFile(Access access) {
    auto file = std::make_shared<OpenFile>();
    file->access = access;
    file->subject = "NUL";
    return file;
  }

  Handle AddHandle(std::shared_ptr<OpenFile> file) {
    std::lock_guard lock(mutex_);
    if (handles_.size() >= kMaxOpenFiles) {
      if (file->io) ::close(file->io->fd());
      throw DosError(doserr::kTooManyOpenFiles, file->subject);
    }
    while (handles_.count(next_handle_)) ++next_handle_;
    const Handle handle = next_handle_++;
    handles_.emplace(handle, std::move(file));
    return handle;
  }

  std::shared_ptr<OpenFile> Get(Handle handle) {
    std::lock_guard lock(mutex_);
    auto it = handles_.find(handle);
    if (it == handles_.end()) throw DosError(doserr::kInvalidHandle, "");
    return it->second;
  }

  // How much of a write of `size` bytes at the file's position fits on its diskette.
  std::size_t RoomOnDiskette(OpenFile& file, std::size_t size) {
    const Volume volume = Ready(file.origin.drive, true, file.subject, &file.origin);
    struct stat info {};
    ::fstat(file.io->fd(), &info);
    return RoomForWrite(volume, info.st_size, file.io->Position(), size);
  }

  std::map<char, std::unique_ptr<Drive>> drives_;
  std::function<DateTime()> clock_;
  mutable std::mutex mutex_;
  // One question at a time; recursive, so that a handler that touches a drive cannot hang.
  std::recursive_mutex critical_mutex_;
  char current_drive_ = 'C';
  std::map<char, std::string> current_dirs_;
  std::unordered_map<Handle, std::shared_ptr<OpenFile>> handles_;
  Handle next_handle_ = kFirstHandle;
  CriticalErrorHandler critical_;
  std::map<char, std::string> awaited_;
  IndexCache index_;
};

}  // namespace

std::unique_ptr<Dos> MakeHostDos(std::map<char, std::unique_ptr<Drive>> drives,
                                 std::function<DateTime()> clock) {
  return std::make_unique<HostDos>(std::move(drives), std::move(clock));
}

}  // namespace platform::dos

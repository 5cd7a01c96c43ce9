// SPDX-License-Identifier: MIT
#include "platform/dos/host_dos.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <unordered_map>

#include "platform/core/cp437.h"
#include "platform/core/text.h"
#include "platform/dos/dos_path.h"
#include "platform/dos/host_time.h"
#include "platform/dos/located.h"
#include "platform/dos/names.h"
#include "platform/dos/storage.h"
#include "platform/dos/temporaries.h"

namespace fs = std::filesystem;

namespace platform::dos {
namespace {

constexpr Handle kFirstHandle = 5;
constexpr std::size_t kMaxOpenFiles = 250;

struct OpenFile {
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
  std::optional<std::int64_t> unix_time;  // the stamp to the second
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
  HostDos(std::map<char, std::unique_ptr<Drive>> drives, std::function<DateTime()> clock,
          std::optional<fs::path> temporaries)
      : drives_(std::move(drives)), clock_(std::move(clock)), temporaries_(std::move(temporaries)) {
    current_drive_ = drives_.count('C') ? 'C' : drives_.empty() ? 'C' : drives_.begin()->first;
    for (auto& [letter, drive] : drives_)
      drive->AskFaultsWith([this, letter = letter](MediumFault fault, bool writing) {
        return AskAboutFault(letter, fault, writing);
      });
  }

  ~HostDos() override = default;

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
    std::string directory = at.IsRoot() ? std::string() : at.ShortPathOf(at.entry->short_name);
    std::lock_guard lock(mutex_);
    current_dirs_[at.path.drive] = std::move(directory);
  }

  void MakeDirectory(std::string_view path) override {
    Located at = Locate(path, true);
    if (at.IsRoot() || at.entry) throw DosError(doserr::kAccessDenied, std::string(path));
    const std::string name = NewHostName(at, path);
    Check(at.volume.storage->MakeFolder(JoinHost(at.folder, name), UnixFromLocal(clock_())), path);
  }

  void RemoveDirectory(std::string_view path) override {
    Located at = Locate(path, true);
    if (at.IsRoot()) throw DosError(doserr::kRemoveCurrentDirectory, std::string(path));
    if (!at.entry || !at.entry->directory) throw DosError(doserr::kPathNotFound, std::string(path));
    if (UpperCase(CurrentDirectory(at.path.drive)) ==
        UpperCase(at.ShortPathOf(at.entry->short_name)))
      throw DosError(doserr::kRemoveCurrentDirectory, std::string(path));
    Check(at.volume.storage->RemoveFolder(at.Host()), path, doserr::kAccessDenied);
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
    std::string host = at.Host();
    if (at.entry->directory || (access != Access::kRead && ReadOnly(at, host)))
      throw DosError(doserr::kAccessDenied, std::string(path));
    int code = 0;
    auto io = at.volume.storage->Open(host, access, code);
    if (!io) throw DosError(code, std::string(path));
    return AddHandle(MakeFile(std::move(io), at, std::move(host), access, path));
  }

  Handle Create(std::string_view path) override { return CreateFile(path, false); }
  Handle CreateNew(std::string_view path) override { return CreateFile(path, true); }

  Handle CreateFile(std::string_view path, bool only_new) {
    if (IsSinkDevice(path)) return AddHandle(NulFile(Access::kReadWrite));
    if (HasWildcards(path)) throw DosError(doserr::kPathNotFound, std::string(path));
    Located at = Locate(path, true);
    if (at.IsRoot()) throw DosError(doserr::kAccessDenied, std::string(path));
    std::string host;
    if (at.entry) {
      if (only_new) throw DosError(doserr::kFileExists, std::string(path));
      host = at.Host();
      if (at.entry->directory || ReadOnly(at, host))
        throw DosError(doserr::kAccessDenied, std::string(path));
    } else {
      host = JoinHost(at.folder, NewHostName(at, path));
    }
    int code = 0;
    auto io = at.volume.storage->Create(host, at.entry.has_value(), only_new, code);
    if (!io) throw DosError(code, std::string(path));
    auto file = MakeFile(std::move(io), at, std::move(host), Access::kReadWrite, path);
    file->written = true;
    return AddHandle(std::move(file));
  }

  std::size_t Read(Handle handle, std::span<char> buffer) override {
    auto file = Get(handle);
    std::lock_guard lock(file->mutex);
    if (file->access == Access::kWrite) throw DosError(doserr::kAccessDenied, file->subject);
    if (!file->io) return 0;
    OnItsMedium(*file);
    Moved got;
    do got = file->io->Read(buffer);
    while (got.failed && GivenBack(*file, false));
    if (got.failed) throw DosError(doserr::kAccessDenied, file->subject);
    return got.bytes;
  }

  std::size_t Write(Handle handle, std::span<const char> data) override {
    auto file = Get(handle);
    std::lock_guard lock(file->mutex);
    if (file->access == Access::kRead) throw DosError(doserr::kAccessDenied, file->subject);
    if (!file->io) return data.size();
    // A diskette's file is written only on its own diskette.
    if (file->layout) Ready(file->origin.drive, true, file->subject, &file->origin);
    Moved done;
    do done = file->io->Write(data);
    while (done.failed && GivenBack(*file, true));
    file->written = true;
    if (done.failed) throw DosError(doserr::kAccessDenied, file->subject);
    if (done.bytes < data.size()) throw DosError(doserr::kDiskFull, file->subject);
    return done.bytes;
  }

  std::uint64_t Seek(Handle handle, std::int64_t offset, int whence) override {
    auto file = Get(handle);
    std::lock_guard lock(file->mutex);
    if (!file->io) return 0;
    OnItsMedium(*file);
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
    const std::unique_ptr<StoredFile> io = std::move(file->io);
    // Stamping a written file whose diskette was taken out would write to a medium not in
    // the drive: the diskette is asked for back, as for a write.
    const bool stamped = file->stamp || file->unix_time;
    if (file->layout && (file->written || stamped))
      Ready(file->origin.drive, true, file->subject, &file->origin);
    const bool flushed = io->Flush();
    if (file->unix_time)
      io->SetTime(TimeItHolds(file->removable, *file->unix_time));
    else if (stamped || file->written)
      io->SetTime(TimeItHolds(file->removable,
                              UnixFromLocal(file->stamp ? UnpackStamp(*file->stamp) : clock_())));
    if (!flushed) throw DosError(doserr::kDiskFull, file->subject);
    // A diskette's file written and closed is on the medium itself, not only in a cache.
    if (file->removable && (stamped || file->written || file->unix_time)) file->storage->Flush();
  }

  FileStamp GetStamp(Handle handle) override {
    auto file = Get(handle);
    std::lock_guard lock(file->mutex);
    if (file->stamp) return *file->stamp;
    if (file->unix_time) return PackStamp(LocalFromUnix(*file->unix_time));
    if (!file->io) return PackStamp(clock_());
    return PackStamp(LocalFromUnix(file->io->Time()));
  }

  void SetStamp(Handle handle, FileStamp stamp) override {
    auto file = Get(handle);
    std::lock_guard lock(file->mutex);
    file->stamp = stamp;
    file->unix_time.reset();
  }

  void StampUnixTime(Handle handle, std::int64_t unix_time) override {
    auto file = Get(handle);
    std::lock_guard lock(file->mutex);
    file->unix_time = unix_time;
    file->stamp.reset();
  }

  void Delete(std::string_view path) override {
    if (HasWildcards(path)) throw DosError(doserr::kFileNotFound, std::string(path));
    Located at = Locate(path, true);
    if (at.IsRoot() || !at.entry) throw DosError(doserr::kFileNotFound, std::string(path));
    if (at.entry->directory || ReadOnly(at, at.Host()))
      throw DosError(doserr::kAccessDenied, std::string(path));
    Check(at.volume.storage->Delete(at.Host()), path, doserr::kAccessDenied);
  }

  FileOrigin OriginOf(Handle handle) override {
    auto file = Get(handle);
    std::lock_guard lock(file->mutex);
    FileOrigin origin = file->origin;
    if (file->io) origin.pin = file->io->Pin();
    return origin;
  }

  bool OnSlowMedium(Handle handle) override {
    auto file = Get(handle);
    std::lock_guard lock(file->mutex);
    return file->slow;
  }

  Handle Reopen(const FileOrigin& origin, Access access) override {
    if (!origin.drive) return AddHandle(NulFile(access));
    const bool writing = access != Access::kRead;
    const Volume volume = Ready(origin.drive, writing, origin.path, &origin);
    const auto info = volume.storage->Stat(origin.host);
    if (!info || info->id != ObjectId{origin.host_device, origin.host_inode})
      throw DosError(doserr::kFileNotFound, origin.path);
    if (writing && info->read_only) throw DosError(doserr::kAccessDenied, origin.path);
    int code = 0;
    auto io = volume.storage->Open(origin.host, access, code);
    if (!io) throw DosError(code, origin.path);
    // The name may have been given to another file between the look and the open.
    if (io->Id() != ObjectId{origin.host_device, origin.host_inode})
      throw DosError(doserr::kFileNotFound, origin.path);
    auto file = std::make_shared<OpenFile>();
    file->io = std::move(io);
    file->storage = volume.storage;
    file->origin = origin;
    file->origin.pin.reset();
    file->layout = volume.layout.has_value();
    file->removable = volume.removable;
    file->slow = volume.slow;
    file->access = access;
    file->subject = origin.path;
    return AddHandle(std::move(file));
  }

  void MarkTemporary(const FileOrigin& origin) override {
    if (!origin.drive) return;
    Temporary temporary = TemporaryOf(origin);
    // Its birth, when the medium tells it, tells it from an object that takes its place later.
    temporary.birth = origin.birth ? origin.birth : BirthOf(origin);
    temporaries_.Add(std::move(temporary));
  }

  void UnmarkTemporary(const FileOrigin& origin) override {
    if (origin.drive) temporaries_.Remove(TemporaryOf(origin));
  }

  FileOrigin OriginOfPath(std::string_view path) override {
    const Located at = Locate(path, false);
    const auto info = at.volume.storage->Stat(at.Host());
    if (!info) throw DosError(doserr::kFileNotFound, std::string(path));
    FileOrigin origin;
    origin.drive = at.path.drive;
    origin.path = FullPath(path);
    origin.volume = at.volume.label;
    origin.identity = at.volume.identity;
    origin.host = at.Host();
    origin.host_device = info->id.device;
    origin.host_inode = info->id.object;
    return origin;
  }

  void RemoveTemporaries() override {
    std::vector<Temporary> gone;
    auto marked = temporaries_.Entries();
    // The deepest first: files in a temporary folder before the folder.
    std::sort(marked.begin(), marked.end(),
              [](const Temporary& a, const Temporary& b) { return a.host.size() > b.host.size(); });
    for (const Temporary& t : marked) {
      const auto drive = drives_.find(t.drive);
      if (drive == drives_.end()) {
        gone.push_back(t);
        continue;
      }
      const auto volume = drive->second->Mount();
      if (!volume || volume->identity != t.identity) continue;
      const auto info = volume->storage->Stat(t.host);
      const bool same = info && info->id == ObjectId{t.device, t.object} &&
                        (t.birth == 0 || info->birth == 0 || info->birth == t.birth);
      if (same) RemoveWhole(*volume, t.host, *info);
      gone.push_back(t);
    }
    temporaries_.Drop(gone);
  }

  void DeleteOrigin(const FileOrigin& origin) override {
    if (!origin.drive) return;  // a device
    const Volume volume = Ready(origin.drive, true, origin.path, &origin);
    if (!StillNamed(volume, origin)) return;
    Check(volume.storage->Delete(origin.host), origin.path, doserr::kAccessDenied);
  }

  void RenameOrigin(const FileOrigin& origin, std::string_view to, bool replace) override {
    if (!origin.drive) throw DosError(doserr::kAccessDenied, std::string(to));
    const Volume volume = Ready(origin.drive, true, origin.path, &origin);
    if (!StillNamed(volume, origin)) throw DosError(doserr::kFileNotFound, origin.path);
    const Located target = Locate(to, true, &origin);
    Move(origin.host, target, to, replace);
  }

  void Rename(std::string_view from, std::string_view to, bool replace) override {
    Located source = Locate(from, true);
    if (source.IsRoot() || !source.entry) throw DosError(doserr::kFileNotFound, std::string(from));
    Located target = Locate(to, true);
    if (target.path.drive != source.path.drive)
      throw DosError(doserr::kNotSameDevice, std::string(to));
    Move(source.Host(), target, to, replace);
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
      if (const auto info = at.volume.storage->Stat(at.Host())) {
        root.host_device = info->id.device;
        root.host_inode = info->id.object;
      }
      return root;
    }
    if (!at.entry) return std::nullopt;
    return Describe(at.volume, at.folder, *at.entry);
  }

  std::optional<DirEntry> StatHostName(std::string_view folder,
                                       std::string_view host_name) override {
    const Located at = LocateFolder(folder, host_name, false);
    const auto entry = FindHostEntry(at.Host(), at.volume, host_name);
    if (!entry) return std::nullopt;
    return Describe(at.volume, at.Host(), *entry);
  }

  bool HoldsHostNames(std::string_view folder) override {
    return !Locate(InFolder(folder, "."), false).volume.short_names_only;
  }

  void RenameOriginToHostName(const FileOrigin& origin, std::string_view folder,
                              std::string_view host_name, bool replace) override {
    const std::string subject = InFolder(folder, host_name);
    if (!origin.drive) throw DosError(doserr::kAccessDenied, subject);
    const Volume volume = Ready(origin.drive, true, origin.path, &origin);
    if (!StillNamed(volume, origin)) throw DosError(doserr::kFileNotFound, origin.path);
    const Located at = LocateFolder(folder, host_name, true, &origin);
    if (at.volume.short_names_only) throw DosError(doserr::kAccessDenied, subject);
    const std::string destination = JoinHost(at.Host(), host_name);
    if (const auto entry = FindHostEntry(at.Host(), at.volume, host_name);
        entry && destination != origin.host) {
      if (!replace || entry->directory || ReadOnly(at, destination))
        throw DosError(doserr::kAccessDenied, subject);
    }
    RenameInside(at.volume, origin.host, destination, replace, subject);
  }

  void SetUnixTime(std::string_view path, std::int64_t unix_time) override {
    Located at = Locate(path, true);
    if (at.IsRoot() || !at.entry) throw DosError(doserr::kFileNotFound, std::string(path));
    Check(at.volume.storage->SetTime(at.Host(), TimeItHolds(at.volume.removable, unix_time)), path,
          doserr::kAccessDenied);
  }

  std::vector<DirEntry> Find(std::string_view pattern, std::uint8_t attributes) override {
    const auto [folder_part, name_part] = SplitPath(pattern, kDosOrSlashSeparators);
    std::string name_pattern(name_part);
    if (name_pattern.empty()) name_pattern = "*.*";
    Located at = Locate(std::string(folder_part) + ".", false);
    if (!at.IsRoot() && (!at.entry || !at.entry->directory))
      throw DosError(doserr::kPathNotFound, std::string(pattern));
    const std::string folder = at.Host();
    std::vector<DirEntry> found;
    if ((attributes & attr::kVolume) && at.IsRoot() && !at.volume.label.empty()) {
      DirEntry label;
      label.name = label.long_name = at.volume.label;
      label.attributes = attr::kVolume;
      found.push_back(label);
    }
    if (attributes == attr::kVolume) return found;
    const auto entries = ListEntries(index_, folder, at.volume);
    const std::string upper_pattern = UpperCase(name_pattern);
    for (const IndexEntry& entry : entries) {
      if (entry.directory && !(attributes & attr::kDirectory)) continue;
      if (!WildcardMatch(name_pattern, entry.short_name) &&
          UpperCase(entry.long_name) != upper_pattern)
        continue;
      if (auto described = Describe(at.volume, folder, entry))
        found.push_back(std::move(*described));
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
    return Ready(letter, false, std::string{letter, ':'}).storage->FreeSpace();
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

  std::uint64_t FolderListings() const override { return index_.listings(); }

  CriticalAnswer AskCritical(char letter, bool writing, const std::optional<std::string>& awaited,
                             const std::optional<std::string>& fault) override {
    letter = CheckedDrive(letter);
    std::lock_guard asking(critical_mutex_);
    const ShownFault shown(*this, letter, fault);
    return Ask(letter, writing, awaited);
  }

  std::optional<std::string> AwaitedVolume(char letter) override {
    std::lock_guard lock(mutex_);
    auto it = awaited_.find(Upper(letter));
    if (it == awaited_.end()) return std::nullopt;
    return it->second;
  }

  std::optional<std::string> MediumFaultText(char letter) override {
    std::lock_guard lock(mutex_);
    auto it = faults_.find(Upper(letter));
    if (it == faults_.end()) return std::nullopt;
    return it->second;
  }

 private:
  static char Upper(char letter) { return platform::UpperChar(letter); }

  // Throws DosError `code` (or `as`, when given, for anything but a medium not ready)
  // unless the storage's call succeeded.
  static void Check(int code, std::string_view subject, int as = 0) {
    if (code == 0) return;
    throw DosError(as && code != doserr::kNotReady ? as : code, std::string(subject));
  }

  // The read-only attribute keeps writers out, whoever the host user is.
  static bool ReadOnly(const Located& at, const std::string& path) {
    const auto info = at.volume.storage->Stat(path);
    return info && info->read_only;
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
  Volume Ready(char letter, bool writing, std::string_view subject,
               const FileOrigin* bound = nullptr) {
    Drive& drive = *drives_.at(letter);
    const auto fits = [bound](const std::optional<Volume>& volume) {
      return volume && (!bound || volume->identity == bound->identity);
    };
    for (;;) {
      const std::uint64_t answered = answered_.load();
      if (auto volume = drive.Mount(); fits(volume)) return std::move(*volume);
      // A diskette that holds no file system it can use is "General failure", as DOS says.
      const auto unusable = bound ? std::nullopt : drive.Unusable();
      // The drive is looked at before the question's lock is taken, never under it: a reader
      // that meets a fault asks while it holds its medium, so the order is medium, then question.
      std::lock_guard asking(critical_mutex_);
      if (answered_.load() != answered) continue;  // another question was answered: look again
      CriticalAnswer answer = CriticalAnswer::kFail;
      {
        const ShownFault shown(*this, letter,
                               unusable ? std::optional(FaultWords(*unusable)) : std::nullopt);
        answer = Ask(letter, writing, bound ? std::optional(bound->volume) : std::nullopt);
      }
      if (answer == CriticalAnswer::kFail) throw DosError(doserr::kNotReady, std::string(subject));
      if (answer == CriticalAnswer::kAbort) throw AbortProgram{};
    }
  }

  // The critical-error question about a fault of the medium in drive `letter`: true to retry.
  static std::string_view FaultWords(MediumFault fault) {
    static constexpr std::string_view kWords[] = {"General failure", "Not ready",
                                                  "Write protect error"};
    return kWords[static_cast<int>(fault)];
  }

  bool AskAboutFault(char letter, MediumFault fault, bool writing) {
    CriticalErrorHandler handler;
    {
      std::lock_guard lock(mutex_);
      handler = critical_;
    }
    std::lock_guard asking(critical_mutex_);
    CriticalAnswer answer = CriticalAnswer::kFail;
    try {
      const ShownFault shown(*this, letter, FaultWords(fault));
      if (handler) answer = handler(letter, writing);
    } catch (...) {
      ++answered_;
      throw;
    }
    ++answered_;
    if (answer == CriticalAnswer::kAbort) throw AbortProgram{};
    return answer == CriticalAnswer::kRetry;
  }

  // The words of a medium's fault, given by MediumFaultText while the handler is asked.
  class ShownFault {
   public:
    ShownFault(HostDos& dos, char letter, std::optional<std::string_view> words)
        : dos_(dos), letter_(letter), shown_(words.has_value()) {
      if (shown_) dos_.SetFault(letter_, *words);
    }
    ~ShownFault() {
      if (shown_) dos_.SetFault(letter_, {});
    }
    ShownFault(const ShownFault&) = delete;
    ShownFault& operator=(const ShownFault&) = delete;

   private:
    HostDos& dos_;
    char letter_;
    bool shown_;
  };

  void SetFault(char letter, std::string_view words) {
    std::lock_guard lock(mutex_);
    if (words.empty())
      faults_.erase(letter);
    else
      faults_[letter] = std::string(words);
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
      ++answered_;
      throw;
    }
    SetAwaited(letter, std::nullopt);
    ++answered_;
    return answer;
  }

  void SetAwaited(char letter, const std::optional<std::string>& awaited) {
    std::lock_guard lock(mutex_);
    if (awaited)
      awaited_[letter] = *awaited;
    else
      awaited_.erase(letter);
  }

  // A diskette's FAT keeps a file's time to two seconds: the time it would hold, on the host too,
  // so that every tool that reads the medium finds the same time.
  static std::int64_t TimeItHolds(bool diskette, std::int64_t unix_time) {
    if (!diskette) return unix_time;
    return UnixFromLocal(UnpackStamp(PackStamp(LocalFromUnix(unix_time))));
  }

  // A read or seek of a file on a medium that can be swapped: only with that medium in the drive.
  void OnItsMedium(OpenFile& file) {
    if (file.removable) Ready(file.origin.drive, false, file.subject, &file.origin);
  }

  // After a failed access to a file on a medium that can be swapped: when another medium is in
  // the drive by now (a diskette changed in the middle of the access, an invalid disk change),
  // asks for the file's own one back as Ready does, and gives true to try the access again.
  bool GivenBack(OpenFile& file, bool writing) {
    if (!file.removable) return false;
    const auto now = drives_.at(file.origin.drive)->Mount();
    if (!now || now->identity == file.origin.identity) return false;
    Ready(file.origin.drive, writing, file.subject, &file.origin);
    return true;
  }

  // The birth of the object the origin names, looked up by its path; 0 when not told.
  std::int64_t BirthOf(const FileOrigin& origin) {
    const auto volume = drives_.at(origin.drive)->Mount();
    if (!volume || volume->identity != origin.identity) return 0;
    const auto info = volume->storage->Stat(origin.host);
    if (!info || info->id != ObjectId{origin.host_device, origin.host_inode}) return 0;
    return info->birth;
  }

  static Temporary TemporaryOf(const FileOrigin& origin) {
    return Temporary{origin.drive, origin.identity, origin.host, origin.host_device,
                     origin.host_inode};
  }

  // A file, or a folder with all it holds.
  void RemoveWhole(const Volume& volume, const std::string& path, const StoredInfo& info) {
    if (info.directory) {
      std::vector<std::string> names;
      volume.storage->WithIndex(index_, path, [&](DirIndex& index) {
        for (const IndexEntry& entry : index.Entries()) names.push_back(entry.host);
      });
      for (const std::string& name : names) {
        const std::string inside = JoinHost(path, name);
        if (const auto inner = volume.storage->Stat(inside)) RemoveWhole(volume, inside, *inner);
      }
      volume.storage->RemoveFolder(path);
    } else {
      volume.storage->Delete(path);
    }
  }

  // Whether the file's name still leads to the file itself.
  static bool StillNamed(const Volume& volume, const FileOrigin& origin) {
    const auto info = volume.storage->Stat(origin.host);
    return info && info->id == ObjectId{origin.host_device, origin.host_inode};
  }

  // Gives the file `source` the name `to` located at `target`, on the same drive.
  void Move(const std::string& source, const Located& target, std::string_view to, bool replace) {
    if (target.IsRoot()) throw DosError(doserr::kAccessDenied, std::string(to));
    std::string destination;
    if (target.entry && target.Host() != source) {
      if (!replace || target.entry->directory)
        throw DosError(doserr::kAccessDenied, std::string(to));
      destination = target.Host();
    } else {
      destination = JoinHost(target.folder, NewHostName(target, to));
    }
    RenameInside(target.volume, source, destination, true, to);
  }

  // Renames `source` to `destination`; without `replace` an existing destination is left
  // alone (Access denied).
  void RenameInside(const Volume& volume, const std::string& source, const std::string& destination,
                    bool replace, std::string_view subject) {
    Check(volume.storage->Rename(source, destination, replace), subject, doserr::kAccessDenied);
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

  std::optional<IndexEntry> FindHostEntry(const std::string& folder, const Volume& volume,
                                          std::string_view host_name) {
    std::optional<IndexEntry> found;
    volume.storage->WithIndex(index_, folder, [&](DirIndex& index) {
      if (const IndexEntry* entry = index.FindHost(std::string(host_name))) found = *entry;
    });
    return found;
  }

  // With `bound`: on that file's own medium only, asking for it as Ready does.
  Located Locate(std::string_view path, bool writing, const FileOrigin* bound = nullptr) {
    DosPath parsed = Parse(path);
    if (!DriveExists(parsed.drive)) throw DosError(doserr::kInvalidDrive, std::string(path));
    if (bound && parsed.drive != bound->drive)
      throw DosError(doserr::kNotSameDevice, std::string(path));
    Volume volume = Ready(parsed.drive, writing, path, bound);
    return LocateOnVolume(index_, std::move(parsed), std::move(volume), path);
  }

  static std::optional<DirEntry> Describe(const Volume& volume, const std::string& folder,
                                          const IndexEntry& entry) {
    const auto info = volume.storage->Stat(JoinHost(folder, entry.host));
    if (!info) return std::nullopt;
    DirEntry out;
    out.name = entry.short_name;
    out.long_name = entry.long_name;
    out.host_name = entry.host;
    out.attributes = entry.directory ? attr::kDirectory : attr::kArchive;
    if (info->read_only) out.attributes |= attr::kReadOnly;
    out.size = entry.directory ? 0 : info->size;
    out.unix_time = info->unix_time;
    out.stamp = PackStamp(LocalFromUnix(out.unix_time));
    out.host_device = info->id.device;
    out.host_inode = info->id.object;
    return out;
  }

  std::shared_ptr<OpenFile> MakeFile(std::unique_ptr<StoredFile> io, const Located& at,
                                     std::string host, Access access, std::string_view subject) {
    auto file = std::make_shared<OpenFile>();
    FileOrigin& origin = file->origin;
    origin.drive = at.path.drive;
    const std::string name = cp437::FromUtf8(NameOf(host)).value_or(at.path.parts.back());
    origin.path = std::string{origin.drive} + ":\\" + at.ShortPathOf(name);
    origin.volume = at.volume.label;
    origin.identity = at.volume.identity;
    origin.host = std::move(host);
    const ObjectId id = io->Id();
    origin.host_device = id.device;
    origin.host_inode = id.object;
    origin.birth = io->Birth();
    file->io = std::move(io);
    file->storage = at.volume.storage;
    file->layout = at.volume.layout.has_value();
    file->removable = at.volume.removable;
    file->slow = at.volume.slow;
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
    if (handles_.size() >= kMaxOpenFiles) throw DosError(doserr::kTooManyOpenFiles, file->subject);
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

  std::map<char, std::unique_ptr<Drive>> drives_;
  std::function<DateTime()> clock_;
  mutable std::mutex mutex_;
  // One question at a time; recursive, so that a handler that touches a drive cannot hang.
  std::recursive_mutex critical_mutex_;
  // Questions answered so far: a thread that waited for the lock looks at its drive again.
  std::atomic<std::uint64_t> answered_{0};
  char current_drive_ = 'C';
  std::map<char, std::string> current_dirs_;
  std::unordered_map<Handle, std::shared_ptr<OpenFile>> handles_;
  Handle next_handle_ = kFirstHandle;
  CriticalErrorHandler critical_;
  std::map<char, std::string> awaited_;
  std::map<char, std::string> faults_;
  IndexCache index_;
  TemporaryLedger temporaries_;
};

}  // namespace

std::unique_ptr<Dos> MakeHostDos(std::map<char, std::unique_ptr<Drive>> drives,
                                 std::function<DateTime()> clock,
                                 std::optional<std::filesystem::path> temporaries) {
  return std::make_unique<HostDos>(std::move(drives), std::move(clock), std::move(temporaries));
}

}  // namespace platform::dos

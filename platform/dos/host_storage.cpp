// SPDX-License-Identifier: MIT
#include "platform/dos/host_storage.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <optional>

#include "platform/core/cp437.h"
#include "platform/dos/dir_index_cache.h"
#include "platform/dos/diskette_space.h"
#include "platform/dos/file_buffer.h"
#include "platform/dos/host_path.h"
#include "platform/dos/names.h"
#include "platform/dos/open_inside.h"

namespace fs = std::filesystem;

namespace platform::dos {
namespace {

int ErrnoCode() {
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

// A descriptor closed once its file and every pin of it are gone.
struct HeldDescriptor {
  explicit HeldDescriptor(int held) : fd(held) {}
  HeldDescriptor(const HeldDescriptor&) = delete;
  HeldDescriptor& operator=(const HeldDescriptor&) = delete;
  ~HeldDescriptor() { ::close(fd); }
  const int fd;
};

class HostFile final : public StoredFile {
 public:
  HostFile(int fd, std::shared_ptr<const HostStorageSetup> setup)
      : setup_(std::move(setup)),
        held_(std::make_shared<HeldDescriptor>(fd)),
        io_(fd, !setup_->layout) {}  // diskette files: space counted write by write
  ~HostFile() override { io_.Flush(); }

  Moved Read(std::span<char> out) override { return io_.Read(out); }

  Moved Write(std::span<const char> data) override {
    std::size_t fits = data.size();
    if (setup_->layout) {
      struct stat info {};
      ::fstat(io_.fd(), &info);
      fits = RoomForWrite(setup_->root, *setup_->layout, info.st_size, io_.Position(), data.size());
    }
    return io_.Write(data.first(fits));
  }

  std::int64_t Seek(std::int64_t offset, int whence) override { return io_.Seek(offset, whence); }
  bool Flush() override { return io_.Flush(); }

  void SetTime(std::int64_t unix_time) override {
    const timespec times[2] = {{unix_time, 0}, {unix_time, 0}};
    ::futimens(io_.fd(), times);
  }

  void SetMode(std::uint32_t mode) override { ::fchmod(io_.fd(), mode & 07777); }

  std::int64_t Time() override {
    struct stat info {};
    ::fstat(io_.fd(), &info);
    return info.st_mtim.tv_sec;
  }

  // Looked up once: an open file stays the object it is.
  ObjectId Id() override {
    if (!id_) {
      struct statx info {};
      ::statx(io_.fd(), "", AT_EMPTY_PATH, STATX_INO | STATX_BTIME, &info);
      id_ = ObjectId{::makedev(info.stx_dev_major, info.stx_dev_minor), info.stx_ino};
      if (info.stx_mask & STATX_BTIME)
        birth_ = info.stx_btime.tv_sec * 1000000000LL + info.stx_btime.tv_nsec;
    }
    return *id_;
  }
  std::int64_t Birth() override {
    Id();
    return birth_;
  }

  // The open file itself keeps its inode from being given to another file.
  std::shared_ptr<const void> Pin() override { return held_; }

 private:
  // Shared with the storage: a file made costs no copy of it.
  const std::shared_ptr<const HostStorageSetup> setup_;
  std::shared_ptr<const HeldDescriptor> held_;
  FileBuffer io_;
  std::optional<ObjectId> id_;
  std::int64_t birth_ = 0;
};

class HostStorage final : public Storage {
 public:
  explicit HostStorage(HostStorageSetup setup)
      : setup_(std::make_shared<const HostStorageSetup>(std::move(setup))),
        index_(setup_->index ? setup_->index : std::make_shared<IndexCache>()),
        root_fd_(::open(setup_->root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC)) {}
  ~HostStorage() override {
    if (root_fd_ >= 0) ::close(root_fd_);
  }
  HostStorage(const HostStorage&) = delete;
  HostStorage& operator=(const HostStorage&) = delete;

  Stored<Walked> Walk(const std::vector<std::string>& parts) override {
    const IndexCache::Walk walk(*index_);
    return WalkDown(setup_->root.native(), parts,
                    [this](const std::string& folder, std::string_view name) {
                      return Found(folder, [&](DirIndex& index) { return index.Find(name); });
                    });
  }

  Stored<std::vector<StoredEntry>> List(const std::string& folder) override {
    std::vector<StoredEntry> entries;
    const bool listed = WithIndex(folder, [&](DirIndex& index) {
      for (const IndexEntry& entry : index.Entries()) entries.push_back(EntryOf(folder, entry));
    });
    if (!listed) return Stored<std::vector<StoredEntry>>::Failed(doserr::kPathNotFound);
    return entries;
  }

  // The mark is the last host name given: names sort the listing, so a name made or removed
  // meanwhile moves no other entry past it.
  Stored<ListedPart> ListPart(const std::string& folder, const std::string& after,
                              std::size_t most) override {
    ListedPart part;
    const bool listed = WithIndex(folder, [&](DirIndex& index) {
      for (const IndexEntry& entry : index.EntriesAfter(after, most))
        part.entries.push_back(EntryOf(folder, entry));
    });
    if (!listed) return Stored<ListedPart>::Failed(doserr::kPathNotFound);
    part.more = part.entries.size() == most;
    if (part.more) part.next = part.entries.back().host_name;
    return part;
  }

  Stored<std::optional<StoredEntry>> FindHostName(const std::string& folder,
                                                  std::string_view host_name) override {
    return Found(folder, [&](DirIndex& index) { return index.FindHost(std::string(host_name)); });
  }

  Stored<std::string> NewPlace(const std::string& folder, std::string_view name) override {
    if (!ValidNewName(name)) return Stored<std::string>::Failed(doserr::kAccessDenied);
    if (!setup_->short_names) return Unhidden(JoinHost(folder, cp437::ToUtf8(name)));
    const auto short_name = ShortenTyped(name);
    if (!short_name) return Stored<std::string>::Failed(doserr::kAccessDenied);
    return Unhidden(JoinHost(folder, cp437::ToUtf8(*short_name)));
  }

  Stored<std::string> HostNamePlace(const std::string& folder,
                                    std::string_view host_name) override {
    if (setup_->short_names) return Stored<std::string>::Failed(doserr::kAccessDenied);
    return Unhidden(JoinHost(folder, host_name));
  }

  bool HoldsHostNames() override { return !setup_->short_names; }

  std::optional<std::string> DosNameOf(const std::string& place) override {
    return cp437::FromUtf8(NameOf(place));
  }

  // A link is described as itself, never as what it leads to.
  std::optional<StoredInfo> Stat(const std::string& path) override {
    struct statx info {};
    if (::statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS | STATX_BTIME,
                &info) != 0)
      return std::nullopt;
    StoredInfo out;
    out.directory = S_ISDIR(info.stx_mode);
    out.link = S_ISLNK(info.stx_mode);
    if (out.link && !ReadLink(path, info.stx_size, out.link_target)) return std::nullopt;
    out.read_only = !out.link && !(info.stx_mode & S_IWUSR);
    out.size = out.directory ? 0
               : out.link    ? out.link_target.size()
                             : static_cast<std::uint64_t>(info.stx_size);
    out.unix_time = info.stx_mtime.tv_sec;
    out.special = !out.directory && !out.link && !S_ISREG(info.stx_mode);
    out.mode = info.stx_mode & 07777;
    out.id = ObjectId{::makedev(info.stx_dev_major, info.stx_dev_minor), info.stx_ino};
    if (info.stx_mask & STATX_BTIME)
      out.birth = info.stx_btime.tv_sec * 1000000000LL + info.stx_btime.tv_nsec;
    return out;
  }

  Stored<std::unique_ptr<StoredFile>> Open(const std::string& path, Access access) override {
    static constexpr int kFlags[] = {O_RDONLY, O_WRONLY, O_RDWR};
    // Opened without waiting, as a FIFO's open would wait for a writer: only a plain file is
    // kept open, and it is read and written as ever. A link is never opened through.
    const int fd = Inside(path, kFlags[static_cast<int>(access)] | O_NONBLOCK | O_NOFOLLOW, 0);
    struct stat info {};
    if (fd >= 0 && (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))) {
      ::close(fd);
      return Stored<std::unique_ptr<StoredFile>>::Failed(doserr::kAccessDenied);
    }
    if (fd >= 0) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return Opened(fd);
  }

  Stored<std::unique_ptr<StoredFile>> Create(const std::string& path, bool existing,
                                             bool exclusive) override {
    // A listed link is never written through, nor is a name the listing does not show that
    // has become one.
    int flags = O_RDWR | O_CREAT | O_TRUNC | O_NOFOLLOW;
    if (!existing) {
      if (InRoot(path) && RootFull())
        return Stored<std::unique_ptr<StoredFile>>::Failed(doserr::kAccessDenied);
      if (exclusive) flags |= O_EXCL;
    }
    return Opened(Inside(path, flags, 0644));
  }

  Stored<> MakeFolder(const std::string& path, std::int64_t) override {
    if (setup_->layout &&
        ((InRoot(path) && RootFull()) || FreeClusters(setup_->root, *setup_->layout) < 1))
      return Stored<>::Failed(doserr::kAccessDenied);
    const InsideFolder folder(root_fd_, setup_->root.native(), std::string(ParentOf(path)));
    const bool made = folder.fd() >= 0 && ::mkdirat(folder.fd(), NameOf(path), 0777) == 0;
    return DoneOr(made ? 0 : doserr::kAccessDenied);
  }

  Stored<> RemoveFolder(const std::string& path) override { return Remove(path, AT_REMOVEDIR); }
  Stored<> Delete(const std::string& path) override { return Remove(path, 0); }

  Stored<> Rename(const std::string& from, const std::string& to, bool replace) override {
    const InsideFolder source(root_fd_, setup_->root.native(), std::string(ParentOf(from)));
    const InsideFolder target(root_fd_, setup_->root.native(), std::string(ParentOf(to)));
    const bool renamed = source.fd() >= 0 && target.fd() >= 0 &&
                         ::renameat2(source.fd(), NameOf(from), target.fd(), NameOf(to),
                                     replace ? 0 : RENAME_NOREPLACE) == 0;
    return DoneOr(renamed ? 0 : doserr::kAccessDenied);
  }

  // The entry's own time: a link's, never its target's.
  Stored<> SetTime(const std::string& path, std::int64_t unix_time) override {
    const timespec times[2] = {{unix_time, 0}, {unix_time, 0}};
    const InsideFolder folder(root_fd_, setup_->root.native(), std::string(ParentOf(path)));
    const bool done =
        folder.fd() >= 0 && ::utimensat(folder.fd(), NameOf(path), times, AT_SYMLINK_NOFOLLOW) == 0;
    return DoneOr(done ? 0 : doserr::kAccessDenied);
  }

  // A diskette's FAT keeps no links, whether in an image or in a folder.
  bool HoldsLinks() override { return !setup_->layout && !setup_->short_names; }

  Stored<> MakeLink(const std::string& path, const std::string& target, std::int64_t unix_time,
                    bool replace) override {
    if (!HoldsLinks()) return Stored<>::Failed(doserr::kAccessDenied);
    const InsideFolder folder(root_fd_, setup_->root.native(), std::string(ParentOf(path)));
    if (folder.fd() < 0) return Stored<>::Failed(doserr::kPathNotFound);
    const char* name = NameOf(path);
    if (::symlinkat(target.c_str(), folder.fd(), name) != 0) {
      if (errno != EEXIST || !replace) return Stored<>::Failed(ErrnoCode());
      // Made beside it and renamed over it, which replaces a file or a link in one step and
      // never a folder.
      struct stat there {};
      if (::fstatat(folder.fd(), name, &there, AT_SYMLINK_NOFOLLOW) != 0 || S_ISDIR(there.st_mode))
        return Stored<>::Failed(doserr::kAccessDenied);
      const std::string beside = std::string(".") + name + ".link~";
      const bool made = ::symlinkat(target.c_str(), folder.fd(), beside.c_str()) == 0;
      if (!made || ::renameat(folder.fd(), beside.c_str(), folder.fd(), name) != 0) {
        if (made) ::unlinkat(folder.fd(), beside.c_str(), 0);
        return Stored<>::Failed(doserr::kAccessDenied);
      }
    }
    const timespec times[2] = {{unix_time, 0}, {unix_time, 0}};
    ::utimensat(folder.fd(), name, times, AT_SYMLINK_NOFOLLOW);
    return Done{};
  }

  DiskFree FreeSpace() override {
    if (setup_->layout) {
      const DiskLayout& layout = *setup_->layout;
      DiskFree free;
      free.sectors_per_cluster = static_cast<std::int16_t>(layout.sectors_per_cluster);
      free.bytes_per_sector = static_cast<std::int16_t>(layout.bytes_per_sector);
      free.total_clusters = static_cast<std::int16_t>(layout.total_clusters);
      free.free_clusters = static_cast<std::int16_t>(FreeClusters(setup_->root, layout));
      return free;
    }
    struct statvfs info {};
    if (::statvfs(setup_->root.c_str(), &info) != 0) return ScaledFreeSpace(0, 0);
    return ScaledFreeSpace(static_cast<std::uint64_t>(info.f_blocks) * info.f_frsize,
                           static_cast<std::uint64_t>(info.f_bavail) * info.f_frsize);
  }

  void Flush() override {}

 private:
  // The text of the link at `path`, whose size the host gave as `size` (0 on some file
  // systems); false when it is gone or has grown past that meanwhile.
  static bool ReadLink(const std::string& path, std::uint64_t size, std::string& target) {
    target.assign(std::max<std::uint64_t>(size, PATH_MAX) + 1, '\0');
    const ssize_t got = ::readlink(path.c_str(), target.data(), target.size());
    if (got < 0 || static_cast<std::size_t>(got) == target.size()) return false;
    target.resize(static_cast<std::size_t>(got));
    return true;
  }

  Stored<std::unique_ptr<StoredFile>> Opened(int fd) {
    if (fd < 0) return Stored<std::unique_ptr<StoredFile>>::Failed(ErrnoCode());
    return std::unique_ptr<StoredFile>(std::make_unique<HostFile>(fd, setup_));
  }

  // Runs `use` on the index of `folder`; false when the folder cannot be read.
  template <typename Use>
  bool WithIndex(const std::string& folder, Use&& use) {
    try {
      index_->With(folder, setup_->root.native(), setup_->listings_cacheable, use);
      return true;
    } catch (const fs::filesystem_error&) {
      return false;
    }
  }

  // The entry that `find` gives of the folder's index, if any.
  template <typename Find>
  Stored<std::optional<StoredEntry>> Found(const std::string& folder, Find&& find) {
    std::optional<StoredEntry> found;
    const bool listed = WithIndex(folder, [&](DirIndex& index) {
      if (const auto entry = find(index)) found = EntryOf(folder, *entry);
    });
    if (!listed) return Stored<std::optional<StoredEntry>>::Failed(doserr::kPathNotFound);
    return found;
  }

  static StoredEntry EntryOf(const std::string& folder, const IndexEntry& entry) {
    return StoredEntry{JoinHost(folder, entry.host), entry.short_name, entry.long_name, entry.host,
                       entry.directory};
  }

  int Inside(const std::string& path, int flags, mode_t mode) const {
    return OpenInside(root_fd_, setup_->root.native(), path, flags, mode);
  }

  // Whether the path's folder is the root, by its characters.
  bool InRoot(const std::string& path) const {
    const std::string_view name = path;
    const std::size_t slash = name.rfind('/');
    return slash != std::string_view::npos &&
           name.substr(0, slash == 0 ? 1 : slash) == setup_->root.native();
  }
  bool RootFull() const {
    return setup_->layout && RootIsFull(setup_->root, *setup_->layout, setup_->labelled);
  }

  // Removes the entry, its folder checked to lie inside the drive at the moment of removal.
  Stored<> Remove(const std::string& path, int flags) {
    const InsideFolder folder(root_fd_, setup_->root.native(), std::string(ParentOf(path)));
    const bool removed = folder.fd() >= 0 && ::unlinkat(folder.fd(), NameOf(path), flags) == 0;
    return DoneOr(removed ? 0 : doserr::kAccessDenied);
  }

  const std::shared_ptr<const HostStorageSetup> setup_;
  // A new name never reaches a place the drive hides: the machine's own files are never
  // written through a drive.
  Stored<std::string> Unhidden(std::string place) const {
    if (index_->hidden().Hides(place)) return Stored<std::string>::Failed(doserr::kAccessDenied);
    return place;
  }

  const std::shared_ptr<IndexCache> index_;
  int root_fd_;  // the root held open for every open beneath it; -1 when it could not be
};

}  // namespace

std::shared_ptr<Storage> MakeHostStorage(HostStorageSetup setup) {
  return std::make_shared<HostStorage>(std::move(setup));
}

}  // namespace platform::dos

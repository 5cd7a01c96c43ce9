// SPDX-License-Identifier: MIT
#include "platform/dos/open_inside.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>

#include "platform/dos/host_path.h"

namespace fs = std::filesystem;

namespace platform::dos {
namespace {

// Closes a descriptor on every way out.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  int release() { return std::exchange(fd_, -1); }

 private:
  int fd_;
};

std::string ProcPath(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

// `host` relative to `root` ("." for the root itself), by its characters: its tail, ended by
// its own NUL; nothing where it does not lie under the root. A ".." on the way is the kernel's
// to refuse.
const char* RelativeTo(const std::string& root, const std::string& host) {
  if (host == root) return ".";
  const std::size_t at = root.size() + (root.ends_with('/') ? 0 : 1);
  if (host.size() <= at || !host.starts_with(root) || host[at - 1] != '/') return nullptr;
  return host.c_str() + at;
}

// Whether the object behind `fd` lies inside `root`.
bool Inside(int fd, const fs::path& root) {
  std::error_code error;
  const fs::path real = fs::read_symlink(ProcPath(fd), error);
  if (error) return false;
  auto [end, ignored] = std::mismatch(root.begin(), root.end(), real.begin(), real.end());
  return end == root.end();
}

int Refuse() {
  errno = EACCES;
  return -1;
}

// The kernel's own check: every step of the walk stays beneath the root.
int OpenBeneath(int root_fd, const char* relative, int flags, mode_t mode) {
  open_how how{};
  how.flags = static_cast<__u64>(flags);
  how.mode = (flags & O_CREAT) ? mode : 0;
  how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
  return static_cast<int>(::syscall(SYS_openat2, root_fd, relative, &how, sizeof how));
}

// Without the kernel's check: the object reached (or, for a new file, its folder) is pinned
// first, checked, and only then opened for what the caller wants.
int OpenChecked(const std::string& root, const std::string& host, int flags, mode_t mode) {
  const Descriptor found(::open(host.c_str(), O_PATH | O_CLOEXEC | (flags & O_NOFOLLOW)));
  if (found.get() >= 0) {
    if (!Inside(found.get(), root)) return Refuse();
    if (flags & O_EXCL) {
      errno = EEXIST;
      return -1;
    }
    return ::open(ProcPath(found.get()).c_str(), flags & ~(O_CREAT | O_EXCL | O_NOFOLLOW));
  }
  if (errno != ENOENT || !(flags & O_CREAT)) return -1;
  const std::string parent(ParentOf(host));
  const Descriptor folder(::open(parent.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (folder.get() < 0) return -1;
  if (!Inside(folder.get(), root)) return Refuse();
  return ::openat(folder.get(), NameOf(host), flags | O_NOFOLLOW, mode);
}

}  // namespace

int OpenInside(const std::string& root, const std::string& host, int flags, mode_t mode) {
  const Descriptor base(::open(root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (base.get() < 0) return -1;
  return OpenInside(base.get(), root, host, flags, mode);
}

int OpenInside(int root_fd, const std::string& root, const std::string& host, int flags,
               mode_t mode) {
  if (root_fd < 0) return OpenInside(root, host, flags, mode);
  const char* const relative = RelativeTo(root, host);
  if (!relative || std::string_view(relative) == ".." ||
      std::string_view(relative).starts_with("../"))
    return Refuse();
  flags |= O_CLOEXEC;
  // The kernel truncates only what it reached beneath the root.
  const int fd = OpenBeneath(root_fd, relative, flags, mode);
  // EXDEV: the walk met an absolute link or left the root; the object itself decides.
  if (fd >= 0 || !(errno == ENOSYS || errno == EXDEV || errno == EPERM || errno == EAGAIN))
    return fd;
  // A file made new here has nothing to cut.
  const bool truncate = (flags & O_TRUNC) && !(flags & O_EXCL);
  Descriptor opened(OpenChecked(root, host, flags & ~O_TRUNC, mode));
  if (opened.get() < 0) return -1;
  if (truncate && ::ftruncate(opened.get(), 0) != 0) return -1;
  return opened.release();
}

InsideFolder::InsideFolder(int root_fd, const std::string& root, const std::string& folder)
    : fd_(OpenInside(root_fd, root, folder, O_PATH | O_DIRECTORY, 0)) {}

InsideFolder::~InsideFolder() {
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace platform::dos

// SPDX-License-Identifier: MIT
#include "platform/block/image_lock.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <map>
#include <mutex>

namespace platform::block {
namespace {

std::mutex registry_mutex;
// The one lock of each image file this process holds.
std::map<std::pair<dev_t, ino_t>, std::weak_ptr<ImageLock>>& Registry() {
  static std::map<std::pair<dev_t, ino_t>, std::weak_ptr<ImageLock>> registry;
  return registry;
}

// False only when another description holds a lock that conflicts; a file system that keeps
// no such locks (EINVAL, ENOLCK, EOPNOTSUPP) has nothing that could conflict.
bool Lock(int fd, short type) {
  struct flock lock {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = 0;
  lock.l_len = 0;  // the whole file, however long
  if (fcntl(fd, F_OFD_SETLK, &lock) == 0) return true;
  return errno != EAGAIN && errno != EACCES;
}

Refusal InUse(const std::filesystem::path& file) {
  return {file.string() + " " + std::string(kImageInUse)};
}

}  // namespace

Outcome<std::shared_ptr<ImageLock>> ImageLock::Take(const std::filesystem::path& file,
                                                    bool writing) {
  int fd = open(file.c_str(), O_RDWR | O_CLOEXEC);
  const bool can_write = fd >= 0;
  if (fd < 0) fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat now;
  if (fd < 0 || fstat(fd, &now) != 0) {
    const Refusal refusal{file.string() + ": " + std::strerror(errno)};
    if (fd >= 0) close(fd);
    return refusal;
  }
  const std::pair key{now.st_dev, now.st_ino};
  std::lock_guard guard(registry_mutex);
  std::weak_ptr<ImageLock>& slot = Registry()[key];
  if (std::shared_ptr<ImageLock> held = slot.lock()) {
    close(fd);
    if (writing && !held->writing_ && held->can_write_) {
      if (!Lock(held->fd_, F_WRLCK)) return InUse(file);
      held->writing_ = true;
    }
    return held;
  }
  writing = writing && can_write;
  if (!Lock(fd, writing ? F_WRLCK : F_RDLCK)) {
    close(fd);
    return InUse(file);
  }
  auto held = std::make_shared<ImageLock>(fd, key, writing, can_write);
  slot = held;
  return held;
}

ImageLock::~ImageLock() {
  std::lock_guard guard(registry_mutex);
  close(fd_);  // the description's last descriptor: its lock goes with it
  const auto slot = Registry().find(file_);
  if (slot != Registry().end() && slot->second.expired()) Registry().erase(slot);
}

}  // namespace platform::block

// SPDX-License-Identifier: MIT
// Another process that holds a diskette image as an emulator's drive does: it opens the image
// itself and takes its open file description's lock (a write lock, or a read lock) until the
// holder goes, which ends it (the lock goes with the process).
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

namespace platform::block::testing {

class ImageHolder {
 public:
  ImageHolder(const std::filesystem::path& image, bool writing) {
    int told[2];
    if (pipe(told) != 0) return;
    child_ = fork();
    if (child_ == 0) {
      // Only calls a forked child may make: no allocation, no locks of the parent's.
      close(told[0]);
      const int fd = open(image.c_str(), writing ? O_RDWR : O_RDONLY);
      struct flock lock {};
      lock.l_type = writing ? F_WRLCK : F_RDLCK;
      lock.l_whence = SEEK_SET;
      const char got = fd >= 0 && fcntl(fd, F_OFD_SETLK, &lock) == 0 ? 'y' : 'n';
      if (write(told[1], &got, 1) != 1) _exit(2);
      for (;;) pause();
    }
    close(told[1]);
    char got = 'n';
    if (child_ > 0 && read(told[0], &got, 1) == 1) locked_ = got == 'y';
    close(told[0]);
  }
  ~ImageHolder() {
    if (child_ <= 0) return;
    kill(child_, SIGKILL);
    waitpid(child_, nullptr, 0);
  }
  ImageHolder(const ImageHolder&) = delete;
  ImageHolder& operator=(const ImageHolder&) = delete;

  // Whether it got its lock.
  bool Locked() const { return locked_; }

 private:
  pid_t child_ = -1;
  bool locked_ = false;
};

}  // namespace platform::block::testing

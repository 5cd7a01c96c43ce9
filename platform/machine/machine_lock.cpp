// SPDX-License-Identifier: MIT
#include "platform/machine/machine_lock.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>

namespace fs = std::filesystem;

namespace platform {
namespace {

constexpr const char* kLockFile = "machine.lock";

// "process 1234 (quelm-dos)", as far as the host tells.
std::string Process(pid_t pid) {
  if (pid <= 0) return "another process";
  std::string name;
  std::getline(std::ifstream("/proc/" + std::to_string(pid) + "/comm"), name);
  return "process " + std::to_string(pid) + (name.empty() ? "" : " (" + name + ")");
}

flock WholeFile(short type) {
  flock lock{};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  return lock;
}

}  // namespace

MachineLock::MachineLock(const fs::path& home) {
  std::error_code error;
  fs::create_directories(home, error);
  const fs::path file = home / kLockFile;
  fd_ = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd_ < 0)
    throw std::runtime_error("cannot open " + file.string() + ": " + std::strerror(errno));
  // A record lock, so that the kernel can name the process that holds it.
  flock lock = WholeFile(F_WRLCK);
  if (::fcntl(fd_, F_SETLK, &lock) == 0) return;
  const int failure = errno;
  flock holder = WholeFile(F_WRLCK);
  const bool named = ::fcntl(fd_, F_GETLK, &holder) == 0 && holder.l_type != F_UNLCK;
  ::close(fd_);
  fd_ = -1;
  if (failure != EACCES && failure != EAGAIN)
    throw std::runtime_error("cannot lock " + file.string() + ": " + std::strerror(failure));
  throw MachineInUse("the machine " + home.string() + " is in use by " +
                     Process(named ? holder.l_pid : 0));
}

MachineLock::~MachineLock() {
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace platform

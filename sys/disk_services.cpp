// SPDX-License-Identifier: MIT
#include "sys/disk_services.h"

#include <cctype>

#include "platform/core/errors.h"
#include "platform/dos/same_file.h"

namespace sys {
namespace {

using platform::DosError;
namespace dos = platform::dos;

constexpr int kTrue = -1;
constexpr int kFalse = 0;

// A fault of the drive's medium (not ready, write-protected, failing) leaves the service for the
// error trap, which runs it again or stops; the stop names the fault and the file.
[[noreturn]] void RaiseToTrap(const DosError& error) {
  throw platform::RunTimeError(platform::RunTimeCodeForDos(error.code()), error.what());
}

// Closes a handle when the service is left early.
class OpenHandle {
 public:
  OpenHandle(dos::Dos& dos, dos::Handle handle) : dos_(dos), handle_(handle) {}
  ~OpenHandle() {
    if (handle_ < 0) return;
    try {
      Close();
    } catch (...) {
      // An abort answered while the file's diskette is asked for: the handle is gone anyway.
    }
  }
  dos::Handle get() const { return handle_; }
  // False when the close failed.
  bool Close() {
    const dos::Handle handle = handle_;
    handle_ = -1;
    try {
      dos_.Close(handle);
      return true;
    } catch (const DosError&) {
      return false;
    }
  }

 private:
  dos::Dos& dos_;
  dos::Handle handle_;
};

}  // namespace

DiskServices::DiskServices(platform::Machine& machine) : dos_(machine.dos()) {}

void DiskServices::CopyFileKeepDate(const std::string& source, const std::string& destination,
                                    int& result) {
  try {
    std::optional<OpenHandle> from;
    try {
      from.emplace(dos_, dos_.Open(source, dos::Access::kRead));
    } catch (const DosError& error) {
      if (platform::doserr::Critical(error.code())) throw;
      result = error.code();
      return;
    }
    const dos::FileStamp stamp = dos_.GetStamp(from->get());
    std::optional<OpenHandle> to;
    try {
      // Creating a file over its own source would truncate it before the first read.
      if (dos::SameFile(dos_, source, destination)) {
        result = -1;
        return;
      }
      to.emplace(dos_, dos_.Create(destination));
    } catch (const DosError& error) {
      if (platform::doserr::Critical(error.code())) throw;
      result = -1;
      return;
    }
    for (;;) {
      std::size_t got = 0;
      try {
        got = dos_.Read(from->get(), buffer_);
        if (got == 0) break;
        if (dos_.Write(to->get(), std::span<const char>(buffer_.data(), got)) < got) {
          result = -1;
          return;
        }
      } catch (const DosError& error) {
        if (platform::doserr::Critical(error.code())) throw;
        result = -1;
        return;
      }
      if (got < buffer_.size()) break;
    }
    from->Close();
    dos_.SetStamp(to->get(), stamp);
    // Closing writes out the machine's buffer: a disk found full here is a failed write.
    result = to->Close() ? 0 : -1;
  } catch (const DosError& error) {
    RaiseToTrap(error);
  }
}

void DiskServices::DiskFreeSpace(const std::string& drive, int& free_clusters, int& total_clusters,
                                 int& bytes_per_sector, int& sectors_per_cluster) {
  // The drive number is the letter's low five bits, so "a" and "A" ask the same drive.
  const int number = drive.empty() ? 0 : static_cast<unsigned char>(drive[0]) & 0x1F;
  const char letter = static_cast<char>('A' + number - 1);
  dos::DiskFree free;
  try {
    free = number >= 1 && number <= 26 ? dos_.FreeSpace(letter) : dos::DiskFree{-1, 0, 0, 0};
  } catch (const DosError& error) {
    RaiseToTrap(error);
  }
  free_clusters = free.free_clusters;
  total_clusters = free.total_clusters;
  bytes_per_sector = free.bytes_per_sector;
  sectors_per_cluster = free.sectors_per_cluster;
}

void DiskServices::FileExists(const std::string& name, int& result) {
  try {
    const dos::Handle handle = dos_.Open(name, dos::Access::kRead);
    dos_.Close(handle);
    result = kTrue;
  } catch (const DosError& error) {
    if (platform::doserr::Critical(error.code())) RaiseToTrap(error);
    result = kFalse;
  }
}

void DiskServices::RemoveLeftovers(const std::string& work_directory) {
  MarkTemporary(work_directory);
  dos_.RemoveTemporaries();
}

void DiskServices::MarkTemporary(const std::string& path) {
  try {
    const auto found = dos_.Stat(path);
    if (found) dos_.MarkTemporary(dos_.OriginOfPath(path));
  } catch (const DosError&) {
    // Not there, or its drive is not ready: nothing of it to remove.
  }
}

void DiskServices::DirectoryExists(const std::string& path, int& result) {
  const char saved_drive = dos_.CurrentDrive();
  std::string rest = path;
  try {
    if (rest.size() >= 2 && rest[1] == ':') {
      const int number = static_cast<unsigned char>(rest[0]) & 0x1F;
      const char letter = static_cast<char>('A' + number - 1);
      if (number >= 1 && number <= 26 && dos_.DriveExists(letter)) dos_.SetCurrentDrive(letter);
      rest = rest.substr(2);
    }
    const char drive = dos_.CurrentDrive();
    const std::string saved_directory = "\\" + dos_.CurrentDirectory(drive);
    try {
      dos_.ChangeDirectory(rest.empty() ? "." : rest);
      result = kTrue;
    } catch (const DosError& error) {
      if (platform::doserr::Critical(error.code())) throw;
      result = kFalse;
    }
    try {
      dos_.ChangeDirectory(std::string{drive, ':'} + saved_directory);
    } catch (const DosError& error) {
      if (platform::doserr::Critical(error.code())) throw;
    }
    dos_.SetCurrentDrive(saved_drive);
  } catch (const DosError& error) {
    dos_.SetCurrentDrive(saved_drive);
    RaiseToTrap(error);
  }
}

}  // namespace sys

// SPDX-License-Identifier: MIT
#include "platform/dos/handle_table.h"

#include "platform/core/errors.h"

namespace platform::dos {
namespace {

// The nul device's entries take up places here too, though no host file is behind them.
constexpr std::size_t kMaxOpenFiles = 250;

}  // namespace

OpenFile::OpenFile(std::unique_ptr<StoredFile> io_in, const Volume& volume, FileOrigin origin_in,
                   Access access_in, std::string subject_in)
    : io(std::move(io_in)),
      storage(volume.storage),
      origin(std::move(origin_in)),
      layout(volume.layout.has_value()),
      removable(volume.removable),
      slow(volume.slow),
      access(access_in),
      subject(std::move(subject_in)) {
  // HostDos::OriginOf asks `io` for a fresh pin when a caller wants one, so none is held for as
  // long as the file is open.
  origin.pin.reset();
}

OpenFile::OpenFile(Access access_in) : access(access_in), subject("NUL") {}

// The next number moves only forward, so a closed handle's number is not given out again at once:
// after 5 and 6, with 5 closed, the next is 7.
Handle HandleTable::Add(std::shared_ptr<OpenFile> file) {
  std::lock_guard lock(mutex_);
  if (handles_.size() >= kMaxOpenFiles) throw DosError(doserr::kTooManyOpenFiles, file->subject);
  while (handles_.count(next_)) ++next_;
  const Handle handle = next_++;
  handles_.emplace(handle, std::move(file));
  return handle;
}

std::shared_ptr<OpenFile> HandleTable::Get(Handle handle) {
  std::lock_guard lock(mutex_);
  const auto it = handles_.find(handle);
  if (it == handles_.end()) throw DosError(doserr::kInvalidHandle, "");
  return it->second;
}

std::shared_ptr<OpenFile> HandleTable::Take(Handle handle) {
  std::lock_guard lock(mutex_);
  const auto it = handles_.find(handle);
  if (it == handles_.end()) throw DosError(doserr::kInvalidHandle, "");
  // Moved out before the erase, which ends the iterator. A thread that got the file through Get
  // keeps its own share of it.
  std::shared_ptr<OpenFile> file = std::move(it->second);
  handles_.erase(it);
  return file;
}

}  // namespace platform::dos

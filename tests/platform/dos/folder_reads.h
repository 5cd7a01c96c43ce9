// SPDX-License-Identifier: MIT
// Counts how many times host folders were read (their entries listed), by anyone, as the host
// reports it (inotify): a read of a folder's own entries is an access event without a name.
#pragma once

#include <sys/inotify.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <initializer_list>

namespace platform::testing {

class FolderReads {
 public:
  explicit FolderReads(std::initializer_list<std::filesystem::path> folders)
      : notify_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    for (const auto& folder : folders) ::inotify_add_watch(notify_, folder.c_str(), IN_ACCESS);
  }
  ~FolderReads() { ::close(notify_); }
  FolderReads(const FolderReads&) = delete;
  FolderReads& operator=(const FolderReads&) = delete;

  // The reads since the last call. Reads that follow each other with nothing between are
  // reported once, so a folder listed in several reads counts once.
  std::uint64_t Take() {
    std::uint64_t reads = 0;
    alignas(inotify_event) char buffer[4096];
    for (;;) {
      const ssize_t got = ::read(notify_, buffer, sizeof buffer);
      if (got <= 0) return reads;
      for (ssize_t at = 0; at < got;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
        if ((event->mask & IN_ACCESS) && event->len == 0) ++reads;
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      }
    }
  }

 private:
  int notify_;
};

}  // namespace platform::testing

// SPDX-License-Identifier: MIT
// Folder indexes kept between calls. Each kept folder is watched (inotify), and every entry
// made, renamed or removed in it, by this program or any other, is applied to its index in
// place from the watch's events before the index is used again: a folder is listed once,
// whatever number of files come and go in it. A folder whose path leads to another folder
// than the one listed, or whose watch is lost (moved, removed, too many events), is listed anew,
// and so is every kept folder below it.
//
// A folder listed through a kept folder above it, up to the drive's root, is anchored: any
// change to its name, or to a name on the way to it, is an event of a kept folder, which drops
// it. Its path is then known to lead to it with no look at the disk; other folders are looked
// at (stat) on every call. Folders mounted over meanwhile are not seen.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "platform/dos/dir_index.h"

namespace platform::dos {

class IndexCache {
 public:
  // With `kept`, the indexes take and keep the aliases of the drive's earlier runs; `kept` names
  // the folders by their paths below the `confine` of the calls.
  explicit IndexCache(HiddenPlaces hidden = {}, std::shared_ptr<KeptAliases> kept = nullptr);
  ~IndexCache();
  IndexCache(const IndexCache&) = delete;
  IndexCache& operator=(const IndexCache&) = delete;

  // Runs `use` on the index of `dir` as it stands now, with the cache to itself meanwhile.
  // Without `reuse` the folder is listed anew and not kept. Throws
  // std::filesystem::filesystem_error when the folder cannot be read.
  template <typename Use>
  auto With(const std::string& dir, const std::string& confine, bool reuse, Use&& use) {
    if (reuse) {
      std::lock_guard lock(mutex_);
      if (DirIndex* anchored = Anchored(dir)) return use(*anchored);
    }
    // Looked at before the lock is taken, so that threads do not wait on each other's call.
    const Identity now = reuse ? IdentityOf(dir) : Identity{};
    std::lock_guard lock(mutex_);
    std::unique_ptr<DirIndex> unkept;
    return use(Current(dir, confine, now, unkept));
  }

  // What the folders' listings leave out.
  const HiddenPlaces& hidden() const { return hidden_; }

  // While one lives, its thread's lookups take the watches' events once, at its start: a walk
  // down a path reads them once, not once for each folder on the way.
  class Walk {
   public:
    explicit Walk(IndexCache& cache);
    ~Walk();
    Walk(const Walk&) = delete;
    Walk& operator=(const Walk&) = delete;

   private:
    const IndexCache* outer_;
  };

 private:
  // The folder a path leads to; none (0) for a listing that is not kept.
  struct Identity {
    dev_t device = 0;
    ino_t inode = 0;
    friend bool operator==(const Identity&, const Identity&) = default;
  };
  struct Kept {
    std::unique_ptr<DirIndex> index;
    int watch = -1;
    Identity identity;
    bool anchored = false;
  };
  using KeptMap = std::unordered_map<std::string, Kept>;

  static Identity IdentityOf(const std::string& dir);
  // The kept index of `dir` when it is anchored, after the events that came.
  DirIndex* Anchored(const std::string& dir);
  DirIndex& Current(const std::string& dir, const std::string& confine, const Identity& now,
                    std::unique_ptr<DirIndex>& unkept);
  // Applies the events that came since the last call.
  void Drain();
  void Apply(int watch, std::uint32_t mask, const std::string& name);
  void Forget(int watch);
  // Drops the kept folder and every kept folder below it.
  void Drop(KeptMap::iterator kept);
  // Drops every index and watch.
  void Reset();

  // The index of the folder `dir`, listed through `fd`.
  std::unique_ptr<DirIndex> List(int fd, const std::string& dir, const std::string& confine);

  const HiddenPlaces hidden_;
  const std::shared_ptr<KeptAliases> kept_aliases_;
  std::mutex mutex_;
  int notify_ = -1;
  int watches_ = 0;  // added since the last reset
  KeptMap kept_;     // by host path
  std::unordered_multimap<int, std::string> by_watch_;
};

}  // namespace platform::dos

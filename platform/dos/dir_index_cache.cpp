// SPDX-License-Identifier: MIT
#include "platform/dos/dir_index_cache.h"

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <system_error>
#include <vector>

#include "platform/dos/host_listing.h"
#include "platform/dos/host_path.h"

namespace fs = std::filesystem;

namespace platform::dos {
namespace {

// A walk through a large tree must not keep every folder it passed.
constexpr int kMostWatches = 512;

constexpr std::uint32_t kWatched = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO |
                                   IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
constexpr std::uint32_t kAppeared = IN_CREATE | IN_MOVED_TO;
constexpr std::uint32_t kGone = IN_DELETE | IN_MOVED_FROM;
constexpr std::uint32_t kLost = IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED | IN_UNMOUNT;

[[noreturn]] void Unreadable(const std::string& dir) {
  throw fs::filesystem_error("cannot list", dir, std::error_code(errno, std::generic_category()));
}

// The cache whose walk this thread is on.
thread_local const IndexCache* walking = nullptr;

}  // namespace

IndexCache::Walk::Walk(IndexCache& cache) : outer_(walking) {
  {
    std::lock_guard lock(cache.mutex_);
    cache.Drain();
  }
  walking = &cache;
}

IndexCache::Walk::~Walk() { walking = outer_; }

IndexCache::IndexCache(HiddenPlaces hidden, std::shared_ptr<KeptAliases> kept)
    : hidden_(std::move(hidden)),
      kept_aliases_(std::move(kept)),
      notify_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {}

IndexCache::~IndexCache() {
  if (notify_ >= 0) ::close(notify_);
}

IndexCache::Identity IndexCache::IdentityOf(const std::string& dir) {
  struct stat now {};
  if (::stat(dir.c_str(), &now) != 0) Unreadable(dir);
  return {now.st_dev, now.st_ino};
}

DirIndex* IndexCache::Anchored(const std::string& dir) {
  if (walking != this) Drain();
  const auto it = kept_.find(dir);
  return it != kept_.end() && it->second.anchored ? it->second.index.get() : nullptr;
}

DirIndex& IndexCache::Current(const std::string& dir, const std::string& confine,
                              const Identity& now, std::unique_ptr<DirIndex>& unkept) {
  const bool reuse = now.inode != 0;
  if (reuse && walking != this) Drain();
  auto it = kept_.find(dir);
  if (reuse && it != kept_.end() && it->second.identity == now) return *it->second.index;
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) Unreadable(dir);
  struct stat opened {};
  ::fstat(fd, &opened);
  int watch = -1;
  if (reuse && notify_ >= 0) {
    if (watches_ >= kMostWatches) {
      Reset();
      it = kept_.end();
    }
    // Watched through the descriptor, so that the watch, the listing and the identity kept
    // are of one folder, whatever is swapped in under its path meanwhile.
    const std::string held = "/proc/self/fd/" + std::to_string(fd);
    watch = ::inotify_add_watch(notify_, held.c_str(), kWatched);
    if (watch >= 0) ++watches_;
  }
  auto index = List(fd, dir, confine);
  // Without a watch (none to be had), the listing serves this one call.
  if (watch < 0) {
    unkept = std::move(index);
    return *unkept;
  }
  if (it != kept_.end()) Drop(it);
  const auto parent = kept_.find(std::string(ParentOf(dir)));
  const bool anchored = dir == confine || (parent != kept_.end() && parent->second.anchored);
  Kept& kept = kept_[dir];
  kept.anchored = anchored;
  kept.index = std::move(index);
  kept.watch = watch;
  kept.identity = {opened.st_dev, opened.st_ino};
  by_watch_.emplace(watch, dir);
  return *kept.index;
}

std::unique_ptr<DirIndex> IndexCache::List(int fd, const std::string& dir,
                                           const std::string& confine) {
  std::optional<KeptAliases::Folder> kept;
  if (kept_aliases_) {
    // The folder's path below the drive's root.
    std::string_view below = std::string_view(dir).substr(std::min(dir.size(), confine.size()));
    while (below.starts_with('/')) below.remove_prefix(1);
    kept = kept_aliases_->In(std::string(below));
  }
  auto index = std::make_unique<DirIndex>(
      ListHostFolder(fd, dir, hidden_),
      [this, dir](std::string_view host) { return KindInside(dir, host, hidden_); },
      std::move(kept));
  if (kept_aliases_) kept_aliases_->Flush();
  return index;
}

void IndexCache::Drain() {
  // The aliases the events gave are written once, when they are all applied.
  struct Flush {
    KeptAliases* kept;
    ~Flush() {
      if (kept) kept->Flush();
    }
  } flush{kept_aliases_.get()};
  alignas(inotify_event) char buffer[1 << 16];
  for (;;) {
    const ssize_t got = notify_ < 0 ? -1 : ::read(notify_, buffer, sizeof buffer);
    if (got <= 0) return;
    // A read gives every event queued that fits: with room left for the largest, none was left.
    const bool all =
        static_cast<std::size_t>(got) + sizeof(inotify_event) + NAME_MAX + 1 <= sizeof buffer;
    for (ssize_t at = 0; at < got;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      if (event->mask & IN_Q_OVERFLOW) {
        // Events were lost: no index can be trusted.
        Reset();
        return;
      }
      Apply(event->wd, event->mask, event->len ? std::string(event->name) : std::string());
    }
    if (all) return;
  }
}

void IndexCache::Apply(int watch, std::uint32_t mask, const std::string& name) {
  if (mask & kLost) return Forget(watch);
  std::vector<std::string> renamed;  // kept folders whose name came or went
  auto [first, last] = by_watch_.equal_range(watch);
  for (; first != last; ++first) {
    DirIndex& index = *kept_.at(first->second).index;
    // A hidden entry that appears stays out, folder or not.
    if ((mask & kAppeared) && !hidden_.Hides(JoinHost(first->second, name)))
      index.Added(name, mask & IN_ISDIR);
    if (mask & kGone) index.Removed(name);
    if (mask & IN_ISDIR) renamed.push_back(JoinHost(first->second, name));
  }
  for (const std::string& key : renamed)
    if (const auto it = kept_.find(key); it != kept_.end()) Drop(it);
}

void IndexCache::Drop(KeptMap::iterator kept) {
  std::string below = kept->first;
  if (below.back() != '/') below += '/';
  std::vector<std::string> gone{kept->first};
  for (const auto& [key, ignored] : kept_)
    if (key.starts_with(below)) gone.push_back(key);
  for (const std::string& key : gone) {
    const auto it = kept_.find(key);
    auto [first, last] = by_watch_.equal_range(it->second.watch);
    for (; first != last; ++first)
      if (first->second == key) {
        by_watch_.erase(first);
        break;
      }
    kept_.erase(it);
  }
}

void IndexCache::Forget(int watch) {
  std::vector<std::string> keys;
  auto [first, last] = by_watch_.equal_range(watch);
  for (; first != last; ++first) keys.push_back(first->second);
  for (const std::string& key : keys)
    if (const auto it = kept_.find(key); it != kept_.end()) Drop(it);
}

void IndexCache::Reset() {
  kept_.clear();
  by_watch_.clear();
  watches_ = 0;
  if (notify_ >= 0) ::close(notify_);
  notify_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
}

}  // namespace platform::dos

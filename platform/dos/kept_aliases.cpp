// SPDX-License-Identifier: MIT
#include "platform/dos/kept_aliases.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace platform::dos {
namespace {

// A line: the alias ("-" for none: the entry is gone), the folder and the host name, each
// escaped, then the check of what comes before it; a tab between them.
constexpr std::string_view kHeader = "QUELM aliases\t";
constexpr std::string_view kGone = "-";

// FNV-1a: a byte is xored in before the multiplication, and the product wraps at 64 bits.
std::uint64_t Fnv1a(std::string_view text, std::uint64_t hash, std::uint64_t prime) {
  for (unsigned char c : text) hash = (hash ^ c) * prime;
  return hash;
}
// The 32-bit hash worked in 64 bits: the low half of a product depends only on the low halves of
// its factors, so cutting once at the end gives the same value.
std::uint32_t Check(std::string_view text) {
  return static_cast<std::uint32_t>(Fnv1a(text, 2166136261u, 16777619u));
}

// Fills the digits from the last to the first, with zeros in front: Hex(9, 2) gives "09". Bits
// above the asked digits are dropped.
std::string Hex(std::uint64_t value, int digits) {
  std::string out(static_cast<std::size_t>(digits), '0');
  for (int i = digits - 1; i >= 0; --i, value >>= 4)
    out[static_cast<std::size_t>(i)] = "0123456789abcdef"[value & 15];
  return out;
}

// Control characters, '%' and DEL as %XX: a line holds no tab or line end of a name.
std::string Escaped(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (unsigned char c : text) {
    if (c < 0x20 || c == '%' || c == 0x7F)
      out += "%" + Hex(c, 2);
    else
      out += static_cast<char>(c);
  }
  return out;
}

// Undoes Escaped: "%09" gives a tab. A '%' without two digits after it, or with upper-case ones,
// makes the whole text invalid, since Hex writes lower case only.
std::optional<std::string> Unescaped(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out += text[i];
      continue;
    }
    if (i + 2 >= text.size()) return std::nullopt;
    unsigned value = 0;
    for (std::size_t j = i + 1; j <= i + 2; ++j) {
      const char c = text[j];
      const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
      if (digit < 0) return std::nullopt;
      value = value * 16 + static_cast<unsigned>(digit);
    }
    out += static_cast<char>(value);
    i += 2;
  }
  return out;
}

// The check covers the three fields and the two tabs between them, not the tab before the check
// itself; Apply must cut the line at the same place.
std::string Line(std::string_view alias, const std::string& folder, std::string_view host) {
  std::string line = std::string(alias) + '\t' + Escaped(folder) + '\t' + Escaped(host);
  return line + '\t' + Hex(Check(line), 8) + '\n';
}

std::string HeaderOf(const std::string& root) {
  return std::string(kHeader) + Escaped(root) + '\n';
}

// Writes all of `text`; false when not all of it went.
bool WriteAll(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t wrote = ::write(fd, text.data(), text.size());
    if (wrote <= 0) return false;
    text.remove_prefix(static_cast<std::size_t>(wrote));
  }
  return true;
}

}  // namespace

// The file is named by the root's 64-bit hash in 16 hex digits. Two roots could share a hash, so
// the header holds the root itself, and Load compares it.
KeptAliases::KeptAliases(const fs::path& dir, const fs::path& root)
    : file_(dir /
            (Hex(Fnv1a(root.native(), 14695981039346656037ull, 1099511628211ull), 16) + ".txt")),
      root_(root.native()) {}

// Returns a copy, which stays valid when the lock is gone and the map changes.
std::optional<std::string> KeptAliases::Folder::Of(std::string_view host) const {
  std::lock_guard lock(kept_->mutex_);
  kept_->Load();
  const auto folder = kept_->folders_.find(folder_);
  if (folder == kept_->folders_.end()) return std::nullopt;
  const auto found = folder->second.find(host);
  if (found == folder->second.end()) return std::nullopt;
  return found->second;
}

void KeptAliases::Folder::Given(std::string_view host, std::string_view alias) {
  std::lock_guard lock(kept_->mutex_);
  kept_->Load();
  kept_->Record(folder_, host, alias);
}

// `present` is called with the lock held, so it must not call back into the same KeptAliases: the
// mutex is not recursive.
void KeptAliases::Folder::KeepOnly(const std::function<bool(std::string_view host)>& present) {
  std::lock_guard lock(kept_->mutex_);
  kept_->Load();
  const auto folder = kept_->folders_.find(folder_);
  if (folder == kept_->folders_.end()) return;
  // Record erases from the map walked here, so the names are gathered first.
  std::vector<std::string> gone;
  for (const auto& [host, alias] : folder->second)
    if (!present(host)) gone.push_back(host);
  for (const std::string& host : gone) kept_->Record(folder_, host, kGone);
}

void KeptAliases::Load() {
  if (loaded_) return;
  // Set before reading, so that a file that is missing or refused is not tried again at the next
  // call.
  loaded_ = true;
  std::ifstream in(file_, std::ios::binary);
  if (!in) return;
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::string header = HeaderOf(root_);
  std::error_code error;
  // This also holds for an empty file and for one with the header alone.
  if (std::string_view(header).starts_with(text)) {
    // Its first line cut short: nothing was kept in it, and it is made anew.
    fs::remove(file_, error);
    return;
  }
  if (!text.starts_with(header)) {
    // Another folder's file of the same name, or none that can be read: nothing is kept.
    ours_ = false;
    return;
  }
  std::size_t at = header.size();
  // `at` ends just past the last line end. Text after it is not applied, even if its check would
  // hold, and marks the file as torn.
  for (std::size_t end; (end = text.find('\n', at)) != std::string::npos; at = end + 1)
    if (Apply(std::string_view(text).substr(at, end - at))) ++lines_;
  torn_ = at != text.size();
  std::size_t live = 0;
  for (const auto& [folder, aliases] : folders_) live += aliases.size();
  // With 100 live aliases the file is written anew from 1225 records on; the fixed part spares
  // small files.
  if (lines_ > 2 * live + 1024) Rewrite();
}

bool KeptAliases::Apply(std::string_view line) {
  // Escaped leaves no raw tab in a name, so the last tab is the one before the check.
  const std::size_t check_at = line.rfind('\t');
  if (check_at == std::string_view::npos ||
      line.substr(check_at + 1) != Hex(Check(line.substr(0, check_at)), 8))
    return false;
  const std::string_view fields = line.substr(0, check_at);
  const std::size_t first = fields.find('\t');
  // Without a first tab, first + 1 would wrap to 0 and search from the front again.
  const std::size_t second = first == std::string_view::npos ? first : fields.find('\t', first + 1);
  if (second == std::string_view::npos) return false;
  const std::string alias(fields.substr(0, first));
  const auto folder = Unescaped(fields.substr(first + 1, second - first - 1));
  const auto host = Unescaped(fields.substr(second + 1));
  if (!folder || !host) return false;
  Aliases& aliases = folders_[*folder];
  if (alias == kGone)
    aliases.erase(*host);
  else
    aliases[*host] = alias;
  return true;
}

// Queues a line only when the map changes, so giving an entry the same alias again, or dropping an
// unknown one, adds nothing to the file.
void KeptAliases::Record(const std::string& folder, std::string_view host, std::string_view alias) {
  Aliases& aliases = folders_[folder];
  if (alias == kGone) {
    if (aliases.erase(std::string(host)) == 0) return;
  } else {
    std::string& kept = aliases[std::string(host)];
    if (kept == alias) return;
    kept = alias;
  }
  pending_ += Line(alias, folder, host);
  ++lines_;
  // At 64 KiB the lines go out without waiting for Flush, which would lock the mutex a second
  // time.
  if (pending_.size() >= (1u << 16)) FlushLocked();
}

void KeptAliases::Flush() {
  std::lock_guard lock(mutex_);
  FlushLocked();
}

void KeptAliases::FlushLocked() {
  std::string text = std::move(pending_);
  // Emptied before anything can fail: lines that cannot be written are not queued again.
  pending_.clear();
  if (text.empty() || !ours_) return;
  std::error_code error;
  fs::create_directories(file_.parent_path(), error);
  const int fd = ::open(file_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return;  // the aliases are kept for this run only
  struct stat info {};
  // A new or empty file gets the header first, without which Load would not accept it.
  if (::fstat(fd, &info) == 0 && info.st_size == 0) text = HeaderOf(root_) + text;
  // A line cut short before ends where it is, so that it spoils no record after it.
  if (torn_) text = "\n" + text;
  if (WriteAll(fd, text)) torn_ = false;
  ::close(fd);
}

void KeptAliases::Rewrite() {
  std::string text = HeaderOf(root_);
  std::size_t lines = 0;
  for (const auto& [folder, aliases] : folders_)
    for (const auto& [host, alias] : aliases) {
      text += Line(alias, folder, host);
      ++lines;
    }
  // In the same folder, so the rename stays within one file system.
  const fs::path fresh = file_.string() + ".new";
  const int fd = ::open(fresh.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return;
  const bool written = WriteAll(fd, text);
  ::close(fd);
  std::error_code error;
  // Until the rename the old file is untouched; after a failure it stays in use, with its counts
  // unchanged.
  if (written) fs::rename(fresh, file_, error);
  if (!written || error) {
    fs::remove(fresh, error);
    return;
  }
  lines_ = lines;
  torn_ = false;
}

}  // namespace platform::dos

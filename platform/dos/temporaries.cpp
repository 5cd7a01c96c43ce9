// SPDX-License-Identifier: MIT
#include "platform/dos/temporaries.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cstring>
#include <fstream>
#include <sstream>
#include <utility>

namespace platform::dos {
namespace {

// The window mapped at the journal's end; the file is cut back to its lines when rewritten.
constexpr std::size_t kWindow = 1 << 16;

// Fields are separated by tabs; a tab, a line end or a '%' inside one is written as %XX.
constexpr bool Special(char c) { return c == '\t' || c == '\n' || c == '%'; }

// Whether `text` holds a special character: three memchr scans, vectorised, cost less than
// one look per character for paths of every temporary file.
bool HasSpecial(const std::string& text) {
  return std::memchr(text.data(), '\t', text.size()) ||
         std::memchr(text.data(), '\n', text.size()) || std::memchr(text.data(), '%', text.size());
}

void AppendEscaped(std::string& out, const std::string& text) {
  if (!HasSpecial(text)) {
    out += text;
    return;
  }
  for (char c : text) {
    if (Special(c)) {
      static constexpr char kHex[] = "0123456789ABCDEF";
      out += '%';
      out += kHex[(c >> 4) & 15];
      out += kHex[c & 15];
    } else {
      out += c;
    }
  }
}

std::string Unescaped(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size()) {
      out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

template <typename Number>
void AppendField(std::string& line, Number number) {
  char digits[24];
  line.append(digits, std::to_chars(digits, digits + sizeof digits, number).ptr);
  line += '\t';
}

// Made twice for every file a program writes: appended to `line`, whose room is kept between
// lines.
void AppendLine(std::string& line, char sign, const Temporary& t) {
  line += sign;
  line += '\t';
  line += t.drive;
  line += '\t';
  AppendField(line, t.birth);
  AppendField(line, t.device);
  AppendField(line, t.object);
  AppendEscaped(line, t.identity);
  line += '\t';
  AppendEscaped(line, t.place);
  line += '\t';
  AppendEscaped(line, t.lasting);
  line += '\n';
}

std::optional<std::pair<char, Temporary>> Parse(const std::string& line) {
  std::vector<std::string> fields;
  std::stringstream in(line);
  for (std::string field; std::getline(in, field, '\t');) fields.push_back(field);
  // getline leaves out an empty last field.
  if (line.size() > 0 && line.back() == '\t') fields.emplace_back();
  // Seven fields in a line of a journal from before the medium's lasting name was kept.
  if ((fields.size() != 7 && fields.size() != 8) || fields[0].size() != 1 || fields[1].size() != 1)
    return std::nullopt;
  try {
    Temporary t;
    t.drive = fields[1][0];
    t.birth = std::stoll(fields[2]);
    t.device = std::stoull(fields[3]);
    t.object = std::stoull(fields[4]);
    t.identity = Unescaped(fields[5]);
    t.place = Unescaped(fields[6]);
    if (fields.size() == 8) t.lasting = Unescaped(fields[7]);
    return std::pair(fields[0][0], t);
  } catch (const std::exception&) {
    return std::nullopt;  // a line cut short by a kill
  }
}

}  // namespace

TemporaryLedger::TemporaryLedger(std::optional<std::filesystem::path> journal)
    : journal_(std::move(journal)) {
  if (!journal_) return;
  std::ifstream in(*journal_, std::ios::binary);
  std::size_t lines = 0;
  for (std::string line; std::getline(in, line); ++lines) {
    // A line a kill cut short has no line end, or the mapped file's unwritten zero bytes.
    if (in.eof() || line.find('\0') != std::string::npos) continue;
    auto parsed = Parse(line);
    if (!parsed) continue;
    Erase(parsed->second);
    parsed->second.left_over = true;
    if (parsed->first == '+') entries_.emplace(parsed->second.object, parsed->second);
  }
  // What the runs before took back is dropped, so that the journal does not grow run by run.
  if (lines > entries_.size()) Rewrite();
}

// What this run took back is dropped on the way out, so that the next start reads only what
// is left.
TemporaryLedger::~TemporaryLedger() {
  if (fd_ >= 0) Rewrite();
}

void TemporaryLedger::Append(char sign, const Temporary& temporary) {
  if (!journal_) return;
  if (fd_ < 0) {
    fd_ = ::open(journal_->c_str(), O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    struct stat info {};
    if (fd_ >= 0 && ::fstat(fd_, &info) == 0) end_ = static_cast<std::size_t>(info.st_size);
  }
  if (fd_ < 0) return;
  line_.clear();
  AppendLine(line_, sign, temporary);
  const std::string& line = line_;
  if (!MapRoom(line.size())) {
    // One write per line, appended: a kill leaves at worst a last line cut short.
    const ssize_t put = ::write(fd_, line.data(), line.size());
    if (put > 0) end_ += static_cast<std::size_t>(put);
    return;
  }
  // The line end comes last: a kill leaves at worst a last line without one, which is not read.
  char* const at = map_ + (end_ - window_);
  std::memcpy(at, line.data(), line.size() - 1);
  std::atomic_signal_fence(std::memory_order_release);
  at[line.size() - 1] = '\n';
  end_ += line.size();
}

bool TemporaryLedger::MapRoom(std::size_t bytes) {
  if (map_ && end_ + bytes <= window_ + mapped_) return true;
  if (unmappable_) return false;
  Unmap();
  static const std::size_t kPage = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  const std::size_t window = end_ / kPage * kPage;
  std::size_t size = kWindow;
  while (end_ + bytes > window + size) size *= 2;
  // The room is allocated, not only mapped: a store into a hole of a full disk would kill the
  // process (SIGBUS) instead of failing.
  void* map = MAP_FAILED;
  if (::fallocate(fd_, 0, static_cast<off_t>(window), static_cast<off_t>(size)) == 0)
    map =
        ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd_, static_cast<off_t>(window));
  if (map == MAP_FAILED) {
    // Written line by line instead, after the lines there are.
    unmappable_ = true;
    [[maybe_unused]] const int cut = ::ftruncate(fd_, static_cast<off_t>(end_));
    return false;
  }
  map_ = static_cast<char*>(map);
  window_ = window;
  mapped_ = size;
  return true;
}

void TemporaryLedger::Unmap() {
  if (map_) ::munmap(map_, mapped_);
  map_ = nullptr;
  mapped_ = 0;
}

std::size_t TemporaryLedger::Erase(const Temporary& temporary) {
  std::size_t erased = 0;
  auto [at, end] = entries_.equal_range(temporary.object);
  while (at != end) {
    if (at->second.Names(temporary)) {
      at = entries_.erase(at);
      ++erased;
    } else {
      ++at;
    }
  }
  return erased;
}

void TemporaryLedger::Add(Temporary temporary) {
  std::lock_guard lock(mutex_);
  Erase(temporary);
  Append('+', temporary);
  entries_.emplace(temporary.object, std::move(temporary));
}

void TemporaryLedger::Remove(const Temporary& temporary) {
  std::lock_guard lock(mutex_);
  if (Erase(temporary) == 0) return;
  Append('-', temporary);
}

std::vector<Temporary> TemporaryLedger::Entries() {
  std::lock_guard lock(mutex_);
  std::vector<Temporary> entries;
  for (const auto& [object, t] : entries_) entries.push_back(t);
  return entries;
}

bool TemporaryLedger::HasLeftOvers(char drive) {
  std::lock_guard lock(mutex_);
  return std::any_of(entries_.begin(), entries_.end(), [drive](const auto& entry) {
    return entry.second.left_over && entry.second.drive == drive;
  });
}

void TemporaryLedger::Drop(const std::vector<Temporary>& gone) {
  std::lock_guard lock(mutex_);
  for (const Temporary& t : gone) Erase(t);
  Rewrite();
}

void TemporaryLedger::Rewrite() {
  if (!journal_) return;
  Unmap();
  if (fd_ >= 0) ::close(std::exchange(fd_, -1));  // it goes on in the new file
  std::string text;
  for (const auto& [object, t] : entries_) AppendLine(text, '+', t);
  const std::filesystem::path fresh = journal_->string() + ".new";
  std::ofstream(fresh, std::ios::binary | std::ios::trunc) << text;
  std::error_code error;
  std::filesystem::rename(fresh, *journal_, error);
}

}  // namespace platform::dos

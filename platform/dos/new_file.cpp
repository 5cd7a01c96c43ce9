#include "platform/dos/new_file.h"

#include <atomic>
#include <chrono>
#include <cstdio>

namespace platform::dos {
namespace {

// A name for a temporary file: "QT" and six hexadecimal digits, new on every call.
std::string TemporaryName() {
  static std::atomic<std::uint32_t> counter{static_cast<std::uint32_t>(
      std::chrono::steady_clock::now().time_since_epoch().count())};
  char name[16];
  std::snprintf(name, sizeof name, "QT%06X.$$$", (counter.fetch_add(0x9E3779B1u) >> 8) & 0xFFFFFF);
  return name;
}

}  // namespace

NewFile::NewFile(Dos& dos, Handle handle) : dos_(dos), handle_(handle) {
  origin_ = dos_.OriginOf(handle_);
}

NewFile NewFile::Create(Dos& dos, std::string_view path) { return NewFile(dos, dos.Create(path)); }

NewFile NewFile::Temporary(Dos& dos, std::string_view folder) {
  std::string prefix(folder);
  if (!prefix.empty() && prefix.back() != '\\' && prefix.back() != ':') prefix += '\\';
  for (int attempt = 0;; ++attempt) {
    try {
      return NewFile(dos, dos.CreateNew(prefix + TemporaryName()));
    } catch (const DosError& error) {
      if (error.code() != doserr::kFileExists || attempt == 100) throw;
    }
  }
}

NewFile::NewFile(NewFile&& other) noexcept
    : dos_(other.dos_), handle_(other.handle_), origin_(std::move(other.origin_)), done_(other.done_) {
  other.handle_ = -1;
  other.done_ = true;
}

NewFile::~NewFile() {
  if (done_) return;
  try {
    Discard();
  } catch (...) {
    // An abort asked for while the diskette is wanted back: the file stays.
  }
}

void NewFile::Write(std::string_view data) {
  dos_.Write(handle_, std::span<const char>(data.data(), data.size()));
}

void NewFile::CloseHandle() {
  const Handle handle = handle_;
  handle_ = -1;
  if (handle >= 0) dos_.Close(handle);
}

void NewFile::Keep() {
  try {
    CloseHandle();
  } catch (...) {
    Discard();
    throw;
  }
  done_ = true;
}

void NewFile::KeepAs(std::string_view to, bool replace) {
  try {
    CloseHandle();
    dos_.RenameOrigin(origin_, to, replace);
  } catch (...) {
    Discard();
    throw;
  }
  done_ = true;
}

bool NewFile::Discard() {
  done_ = true;
  try {
    CloseHandle();
  } catch (const DosError&) {
    // A close that fails still releases the handle; the file is removed below all the same.
  }
  try {
    dos_.DeleteOrigin(origin_);
    return true;
  } catch (const DosError&) {
    return false;
  }
}

std::string NewFile::LeftBehind() const {
  if (origin_.volume.empty()) return origin_.path;
  return origin_.path + " on diskette " + origin_.volume;
}

}  // namespace platform::dos

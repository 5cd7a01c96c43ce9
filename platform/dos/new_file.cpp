// SPDX-License-Identifier: MIT
#include "platform/dos/new_file.h"

namespace platform::dos {

NewFile::NewFile(Dos& dos, Handle handle) : dos_(dos), handle_(handle) {
  origin_ = dos_.OriginOf(handle_);
  // Until it is kept, the machine removes it when the program is stopped.
  dos_.MarkTemporary(origin_);
}

NewFile NewFile::Create(Dos& dos, std::string_view path) { return NewFile(dos, dos.Create(path)); }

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
  // Unmarked first: a stop before the close leaves the file behind, never removes a kept one.
  dos_.UnmarkTemporary(origin_);
  try {
    CloseHandle();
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
    dos_.UnmarkTemporary(origin_);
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

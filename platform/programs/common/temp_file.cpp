// SPDX-License-Identifier: MIT
#include "platform/programs/common/temp_file.h"

#include <atomic>
#include <cstdio>
#include <random>

#include "platform/dos/dos_path.h"

namespace platform::programs {

namespace {

// Names are handed out from one counter, so that threads of one program never pick the same
// one; the start differs between runs, so that a left-over file is passed over quickly.
std::string NextName() {
  static std::atomic<std::uint32_t> counter{std::random_device{}()};
  char name[16];
  std::snprintf(name, sizeof name, "LH%06X.TMP",
                static_cast<unsigned>(counter.fetch_add(1) & 0xFFFFFF));
  return name;
}

}  // namespace

TempFile::TempFile(dos::Dos& dos, std::string_view folder) : dos_(dos) {
  for (;;) {
    path_ = dos::InFolder(folder, NextName());
    try {
      file_.emplace(dos_, dos_.CreateNew(path_));
      break;
    } catch (const DosError& error) {
      if (error.code() != doserr::kFileExists) throw;
    }
  }
  Bind();
}

TempFile::TempFile(dos::Dos& dos, std::string path, dos::Handle handle)
    : dos_(dos), path_(std::move(path)) {
  file_.emplace(dos_, handle);
  Bind();
}

std::unique_ptr<TempFile> TempFile::AtTarget(dos::Dos& dos, const Destination& target) {
  if (!target.host_name.empty()) return nullptr;
  dos::Handle handle = -1;
  try {
    handle = dos.CreateNew(target.path);
  } catch (const DosError& error) {
    if (error.code() == doserr::kFileExists) return nullptr;
    throw;
  }
  return std::unique_ptr<TempFile>(new TempFile(dos, target.path, handle));
}

void TempFile::Bind() {
  // Bound to the medium it is made on: a swapped diskette never gets its rename or delete.
  origin_ = dos_.OriginOf(file_->handle());
  // Removed by the machine if the program is stopped before it is done with it.
  dos_.MarkTemporary(origin_);
}

TempFile::~TempFile() {
  if (placed_) return;
  try {
    file_.reset();
    dos_.DeleteOrigin(origin_);
    dos_.UnmarkTemporary(origin_);
  } catch (...) {
    // A medium gone on the way out: nothing more can be done here.
  }
}

// The mark goes before the rename: a stop in between leaves a temporary file behind, never
// removes the file put in place.
void TempFile::Rename(const Destination& target, bool replace) {
  dos_.UnmarkTemporary(origin_);
  try {
    if (target.host_name.empty())
      dos_.RenameOrigin(origin_, target.path, replace);
    else
      dos_.RenameOriginToHostName(origin_, target.path, target.host_name, replace);
  } catch (...) {
    dos_.MarkTemporary(origin_);
    throw;
  }
}

void TempFile::PutInPlace(const Destination& target) {
  file_->Close();
  if (target.host_name.empty()) RefuseReadOnly(dos_, target.path);
  Rename(target, true);
  placed_ = true;
}

// Unmarked only once closed, its data written: a stop before leaves it marked, to be removed.
void TempFile::Keep() {
  file_->Close();
  dos_.UnmarkTemporary(origin_);
  placed_ = true;
}

bool TempFile::PutInPlaceOfNone(const Destination& target) {
  file_->Close();
  try {
    Rename(target, false);
  } catch (const DosError& error) {
    if (error.code() == doserr::kAccessDenied && StatDestination(dos_, target)) return false;
    throw;
  }
  placed_ = true;
  return true;
}

std::optional<dos::DirEntry> StatDestination(dos::Dos& dos, const Destination& to) {
  return to.host_name.empty() ? dos.Stat(to.path) : dos.StatHostName(to.path, to.host_name);
}

TempFolder::TempFolder(dos::Dos& dos, std::string_view parent) : dos_(dos) {
  do {
    path_ = dos::InFolder(parent, NextName());
  } while (dos_.Stat(path_));
  dos_.MakeDirectory(path_);
  origin_ = dos_.OriginOfPath(path_);
  dos_.MarkTemporary(origin_);
}

TempFolder::~TempFolder() {
  try {
    for (const dos::DirEntry& entry :
         dos_.Find(dos::InFolder(path_, "*.*"), dos::attr::kHidden | dos::attr::kSystem)) {
      dos_.Delete(dos::InFolder(path_, entry.name));
    }
    dos_.RemoveDirectory(path_);
    dos_.UnmarkTemporary(origin_);
  } catch (...) {
    // A medium gone on the way out: nothing more can be done here.
  }
}

void RefuseReadOnly(dos::Dos& dos, const std::string& path) {
  const auto stat = dos.Stat(path);
  if (stat && (stat->attributes & dos::attr::kReadOnly))
    throw DosError(doserr::kAccessDenied, path);
}

}  // namespace platform::programs

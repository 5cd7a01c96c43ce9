// SPDX-License-Identifier: MIT
// A file being written that is worth keeping only once it is whole: a copy, a piece of a cut
// archive, a file renamed into place. It is bound to the medium it was made on, so
// that a diskette swapped meanwhile never receives a write, a rename or a delete meant for it.
// Until Keep, every way out (an error, an abort, a swapped diskette) removes the file
// from its own medium, asking for that diskette back when another one is in the drive; when the
// user does not give it back, the file stays and LeftBehind names it.
//
//   dos::NewFile out = dos::NewFile::Create(dos, "A:\\DATA1221.L01");
//   out.Write(bytes);                          // DosError on a failure
//   out.Keep();
//   ...on failure: if (!out.Discard()) say(out.LeftBehind());
//
// The bare calls beneath it, for a file kept open some other way: Dos::OriginOf a handle, then
// Dos::DeleteOrigin or Dos::RenameOrigin; Dos::CreateNew makes a file only under a fresh name.
#pragma once

#include <string>
#include <string_view>

#include "platform/dos/dos.h"

namespace platform::dos {

class NewFile {
 public:
  // Creates `path`; an existing file of that name is truncated, as Dos::Create does.
  static NewFile Create(Dos& dos, std::string_view path);

  NewFile(NewFile&&) = delete;
  NewFile(const NewFile&) = delete;
  NewFile& operator=(const NewFile&) = delete;
  NewFile& operator=(NewFile&&) = delete;
  // Not kept: discarded, quietly.
  ~NewFile();

  Handle handle() const { return handle_; }
  // Its full DOS path as made ("A:\DATA1221.L01").
  const std::string& path() const { return origin_.path; }
  void Write(std::string_view data);
  // Closes it where it is. When the close fails, the file is discarded and the error rethrown.
  void Keep();
  // Closes it and removes it from its own medium; false when that medium was not given back
  // (or the file could not be removed), and the file stays there.
  bool Discard();
  // "A:\DATA1221.LZH on diskette MONDAY": where a file that could not be discarded stays.
  std::string LeftBehind() const;

 private:
  NewFile(Dos& dos, Handle handle);
  void CloseHandle();
  Dos& dos_;
  Handle handle_;
  FileOrigin origin_;
  bool done_ = false;  // kept or discarded
};

}  // namespace platform::dos

// SPDX-License-Identifier: MIT
#include "platform/programs/common/dos_file.h"

#include <algorithm>

#include "platform/programs/common/temp_file.h"

namespace platform::programs {

DosFile::~DosFile() {
  try {
    Close();
  } catch (...) {
    // Closing after a failure reports nothing more.
  }
}

void DosFile::Close() {
  if (handle_ < 0) return;
  const dos::Handle handle = handle_;
  handle_ = -1;
  dos_.Close(handle);
}

std::size_t DosFile::ReadFull(std::span<char> buffer) {
  std::size_t total = 0;
  while (total < buffer.size()) {
    const std::size_t n = Read(buffer.subspan(total));
    if (n == 0) break;
    total += n;
  }
  return total;
}

std::uint64_t DosFile::Size() {
  const std::uint64_t here = dos_.Seek(handle_, 0, 1);
  const std::uint64_t end = dos_.Seek(handle_, 0, 2);
  dos_.Seek(handle_, static_cast<std::int64_t>(here), 0);
  return end;
}

namespace {

// Copies the first `length` bytes from the start of `in` to `out`.
void CopyStart(DosFile& in, DosFile& out, std::uint64_t length) {
  std::string buffer(1 << 20, '\0');
  in.Seek(0);
  while (length > 0) {
    const std::size_t n =
        in.ReadFull(std::span<char>(buffer.data(), std::min<std::uint64_t>(length, buffer.size())));
    if (n == 0) break;
    out.Write(std::string_view(buffer.data(), n));
    length -= n;
  }
}

}  // namespace

void CutFile(dos::Dos& dos, const std::string& path, std::uint64_t length) {
  const std::size_t slash = path.find_last_of("\\:");
  TempFile side(dos, slash == std::string::npos ? std::string() : path.substr(0, slash + 1));
  {
    DosFile in = DosFile::Open(dos, path);
    CopyStart(in, side.file(), length);
  }
  // Back into the same file, truncated: it keeps its identity, so a file bound to its medium
  // stays bound to it.
  DosFile out = DosFile::Create(dos, path);
  CopyStart(side.file(), out, length);
  out.Close();
}

}  // namespace platform::programs

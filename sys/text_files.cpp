// SPDX-License-Identifier: MIT
#include "sys/text_files.h"

#include <algorithm>
#include <array>

#include "platform/core/errors.h"
#include "platform/core/text.h"
#include "platform/dos/names.h"

namespace sys {
namespace {

constexpr int kChunk = 4096;
constexpr int kCarriageReturn = '\r';
constexpr int kLineFeed = '\n';
constexpr int kQuote = '"';
// DOS editors leave a Ctrl-Z after the last line; nothing after it is text.
constexpr char kEndOfText = 0x1A;

platform::RunTimeError FileError(const platform::DosError& error, std::string_view path) {
  return platform::RunTimeError(
      platform::RunTimeCodeForDos(error.code()),
      std::string(path) + ": " + std::string(platform::DosErrorText(error.code())));
}

// Runs a DOS file service, turning its failure into the run-time error of a file statement.
template <typename Call>
decltype(auto) FileStatement(std::string_view path, Call&& call) {
  try {
    return call();
  } catch (const platform::DosError& error) {
    throw FileError(error, path);
  }
}

// CR LF, a lone CR or a lone LF (as Linux editors write) ends a line.
bool IsLineEnd(int c) { return c == kCarriageReturn || c == kLineFeed; }

}  // namespace

TextFiles::TextFiles(platform::dos::Dos& dos) : dos_(dos) {}

TextFiles::~TextFiles() {
  for (auto& [number, file] : files_) {
    try {
      dos_.Close(file.handle);
    } catch (const platform::DosError&) {
      // Closing on the way out; nothing is left to report it to.
    }
  }
}

TextFiles::FileNumber TextFiles::Open(std::string_view path, Mode mode) {
  using platform::dos::Access;
  const platform::dos::Handle handle = FileStatement(path, [&] {
    switch (mode) {
      case Mode::kInput:
        return dos_.Open(path, Access::kRead);
      case Mode::kOutput:
        return dos_.Create(path);
      case Mode::kAppend:
        break;
    }
    const platform::dos::Handle h =
        dos_.Stat(path) ? dos_.Open(path, Access::kWrite) : dos_.Create(path);
    dos_.Seek(h, 0, SEEK_END);
    return h;
  });
  const FileNumber number = next_number_++;
  files_.emplace(number, OpenFile{.handle = handle, .mode = mode, .path = std::string(path)});
  return number;
}

void TextFiles::Close(FileNumber file) {
  const auto it = files_.find(file);
  if (it == files_.end()) return;
  const OpenFile closing = it->second;
  files_.erase(it);
  FileStatement(closing.path, [&] { dos_.Close(closing.handle); });
}

TextFiles::OpenFile& TextFiles::Get(FileNumber file, Mode wanted) {
  const auto it = files_.find(file);
  if (it == files_.end())
    throw platform::RunTimeError(platform::rterr::kBadFileName,
                                 "file #" + std::to_string(file) + " is not open");
  const bool reading = it->second.mode == Mode::kInput;
  if (reading != (wanted == Mode::kInput))
    throw platform::RunTimeError(platform::rterr::kBadFileMode, it->second.path);
  return it->second;
}

// The next byte without taking it, or -1 at the end of the file. Bytes read ahead are
// appended, so a position taken earlier stays valid.
int TextFiles::Peek(OpenFile& file) {
  if (file.position == file.buffer.size() && !file.drained) {
    std::array<char, kChunk> chunk;
    const std::size_t got = FileStatement(file.path, [&] { return dos_.Read(file.handle, chunk); });
    const std::string_view text(chunk.data(), got);
    const std::size_t end = text.find(kEndOfText);
    file.buffer.append(text.substr(0, end));
    file.drained = got == 0 || end != std::string_view::npos;
  }
  if (file.position == file.buffer.size()) return -1;
  return static_cast<unsigned char>(file.buffer[file.position]);
}

int TextFiles::Next(OpenFile& file) {
  const int c = Peek(file);
  if (c >= 0) ++file.position;
  return c;
}

bool TextFiles::AtEnd(FileNumber file) { return Peek(Get(file, Mode::kInput)) < 0; }

bool TextFiles::OnlyBlankLinesLeft(FileNumber number) {
  OpenFile& file = Get(number, Mode::kInput);
  const std::size_t kept = file.position;
  // From where the last look stopped: a long run of blank lines is looked at once, however
  // many lines of it are read one by one meanwhile.
  file.position = std::max(file.position, file.blank_end);
  int c = 0;
  try {
    while ((c = Peek(file)) == ' ' || IsLineEnd(c)) {
      const std::size_t text = file.buffer.find_first_not_of(" \r\n", file.position);
      file.position = text == std::string::npos ? file.buffer.size() : text;
    }
  } catch (...) {
    file.position = kept;
    throw;
  }
  file.blank_end = file.position;
  file.position = kept;
  return c < 0;
}

// The bytes read already are dropped once they are the larger part of the buffer, so that each
// byte is moved at most once on average however many reads the file takes (dropping them at
// every read moved the rest of the buffer each time: quadratic in the lines of a listing that a
// look for blank lines had read ahead whole).
void TextFiles::Forget(OpenFile& file) {
  if (file.position < kChunk || file.position * 2 < file.buffer.size()) return;
  file.buffer.erase(0, file.position);
  file.blank_end -= std::min(file.blank_end, file.position);
  file.position = 0;
}

std::string TextFiles::ReadField(FileNumber number) {
  OpenFile& file = Get(number, Mode::kInput);
  Forget(file);
  const std::size_t start = file.position;
  try {
    return TakeField(file);
  } catch (...) {
    // A failed read leaves the file where the field began, so that a retry reads it whole.
    file.position = start;
    throw;
  }
}

std::string TextFiles::ReadLine(FileNumber number) {
  OpenFile& file = Get(number, Mode::kInput);
  Forget(file);
  const std::size_t start = file.position;
  try {
    if (Peek(file) < 0)
      throw platform::RunTimeError(platform::rterr::kInputPastEnd,
                                   file.path + ": the file ends before a line the reader needs");
    // The line end looked for in the bytes in hand, more read while there is none.
    std::size_t end;
    while ((end = file.buffer.find_first_of("\r\n", file.position)) == std::string::npos) {
      file.position = file.buffer.size();
      if (Peek(file) < 0) break;
    }
    if (end == std::string::npos) end = file.buffer.size();
    std::string line = file.buffer.substr(start, end - start);
    file.position = end;
    if (Next(file) == kCarriageReturn && Peek(file) == kLineFeed) Next(file);
    return line;
  } catch (...) {
    file.position = start;
    throw;
  }
}

std::string TextFiles::TakeField(OpenFile& file) {
  while (Peek(file) == ' ') Next(file);
  if (Peek(file) < 0)
    throw platform::RunTimeError(platform::rterr::kInputPastEnd,
                                 file.path + ": the file ends before a field the reader needs");
  std::string field;
  int end;
  if (Peek(file) == kQuote) {
    Next(file);
    const std::size_t opened = file.position;
    int c;
    for (c = Next(file); c >= 0 && c != kQuote; c = Next(file)) field.push_back(char(c));
    if (c < 0) {
      // A quote that nothing closes ends at its line's end: the lines after it stay fields of
      // their own instead of all going into this one.
      file.position = opened;
      field.clear();
      for (c = Peek(file); c >= 0 && !IsLineEnd(c); c = Peek(file))
        field.push_back(char(Next(file)));
    }
    while (Peek(file) == ' ') Next(file);
    end = Peek(file);
    if (end == ',' || IsLineEnd(end)) Next(file);
  } else {
    for (end = Next(file); end >= 0 && end != ',' && !IsLineEnd(end); end = Next(file))
      field.push_back(char(end));
    field.resize(platform::TrimRight(field, " ").size());
  }
  if (end == kCarriageReturn && Peek(file) == kLineFeed) Next(file);
  return field;
}

void TextFiles::WriteLine(FileNumber number, std::string_view text) {
  OpenFile& file = Get(number, Mode::kOutput);
  std::string line(text);
  line += "\r\n";
  FileStatement(file.path, [&] {
    const std::uint64_t at = dos_.Seek(file.handle, 0, SEEK_CUR);
    try {
      dos_.Write(file.handle, line);
    } catch (const platform::DosError&) {
      // Back to where the line began: a retry writes the whole line there again.
      dos_.Seek(file.handle, static_cast<std::int64_t>(at), SEEK_SET);
      throw;
    }
  });
}

void TextFiles::Kill(std::string_view path) {
  FileStatement(path, [&] {
    if (!platform::dos::HasWildcards(path)) return dos_.Delete(path);
    const auto found = dos_.Find(path, 0);
    if (found.empty()) throw platform::DosError(platform::doserr::kFileNotFound, std::string(path));
    const std::string folder(platform::SplitPath(path).folder);
    for (const platform::dos::DirEntry& entry : found) dos_.Delete(folder + entry.name);
  });
}

void TextFiles::ReplaceFile(std::string_view from, std::string_view to) {
  FileStatement(from, [&] { dos_.Rename(from, to, true); });
}

}  // namespace sys

// SPDX-License-Identifier: MIT
// The program's sequential text files: open for input, output or append, read field by
// field, write lines with CR LF, test for the end, close, delete. Paths are DOS paths of the
// machine. Every failure throws platform::RunTimeError with the run-time code of the DOS error
// and a detail naming the file.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <string_view>

#include "platform/dos/dos.h"

namespace sys {

class TextFiles {
 public:
  enum class Mode { kInput, kOutput, kAppend };
  using FileNumber = int;

  explicit TextFiles(platform::dos::Dos& dos);
  ~TextFiles();
  TextFiles(const TextFiles&) = delete;
  TextFiles& operator=(const TextFiles&) = delete;

  // Output replaces an existing file; append creates a missing one.
  FileNumber Open(std::string_view path, Mode mode);
  void Close(FileNumber file);

  // One field: blanks before it skipped; "quoted" runs to the next quote, commas and line
  // ends included (to its line's end when no quote follows in the file); otherwise up to a comma or
  // a line end (CR LF, CR or LF), trailing blanks dropped. A Ctrl-Z ends the file. Throws 62 (input
  // past end) when nothing is left to read.
  std::string ReadField(FileNumber file);
  // One whole line as it stands, commas and quotes included, without its line end (CR LF, CR
  // or LF). Throws 62 (input past end) when nothing is left to read.
  std::string ReadLine(FileNumber file);
  // True when no byte is left.
  bool AtEnd(FileNumber file);
  // True when nothing but blanks and line ends is left.
  bool OnlyBlankLinesLeft(FileNumber file);

  // The text and CR LF.
  void WriteLine(FileNumber file, std::string_view text);

  // Deletes a file, or every file a pattern with wildcards matches (53 when there is none).
  void Kill(std::string_view path);
  // Puts file `from` in the place of `to` in one step, replacing it when it exists.
  void ReplaceFile(std::string_view from, std::string_view to);

 private:
  struct OpenFile {
    platform::dos::Handle handle = 0;
    Mode mode = Mode::kInput;
    std::string path;
    // Input read ahead from the file; the bytes before `position` are read already and are
    // dropped from time to time (see Forget).
    std::string buffer;
    std::size_t position = 0;
    // Where the last look for blank lines stopped: every byte from the position it looked from
    // up to here is a blank or a line end (the position never goes back before that).
    std::size_t blank_end = 0;
    bool drained = false;  // the file has no more bytes beyond the buffer
  };
  OpenFile& Get(FileNumber file, Mode wanted);
  static void Forget(OpenFile& file);
  std::string TakeField(OpenFile& file);
  int Peek(OpenFile& file);
  int Next(OpenFile& file);

  platform::dos::Dos& dos_;
  std::map<FileNumber, OpenFile> files_;
  FileNumber next_number_ = 1;
};

}  // namespace sys

// SPDX-License-Identifier: MIT
// Standard input and output of a command: the console, a DOS file, or the nul device.
#pragma once

#include <optional>
#include <string>

#include "platform/core/tty.h"
#include "platform/dos/dos.h"
#include "platform/shell/program.h"

namespace platform::shell {

// Keys from the console; Enter is a carriage return.
class ConsoleInput final : public Input {
 public:
  explicit ConsoleInput(Tty& console) : console_(console) {}
  int Get() override;
  Tty& console() { return console_; }

 private:
  Tty& console_;
};

class NulInput final : public Input {
 public:
  int Get() override { return -1; }
};

// An open DOS file, read in blocks; closed with the object.
class FileInput final : public Input {
 public:
  FileInput(dos::Dos& dos, dos::Handle handle) : dos_(dos), handle_(handle) {}
  ~FileInput() override;
  int Get() override;

 private:
  dos::Dos& dos_;
  dos::Handle handle_;
  std::string buffer_;
  std::size_t at_ = 0;
};

class ConsoleOutput final : public Output {
 public:
  explicit ConsoleOutput(Tty& console) : console_(console) {}
  void Write(std::string_view text) override { console_.Write(text); }
  void WriteName(std::string_view name) override { console_.WriteGlyphs(name); }
  Tty* Console() override { return &console_; }

 private:
  Tty& console_;
};

class NulOutput final : public Output {
 public:
  void Write(std::string_view) override {}
};

// An open DOS file, written through; closed with the object.
class FileOutput final : public Output {
 public:
  FileOutput(dos::Dos& dos, dos::Handle handle) : dos_(dos), handle_(handle) {}
  ~FileOutput() override;
  void Write(std::string_view text) override;

 private:
  dos::Dos& dos_;
  dos::Handle handle_;
  bool failed_ = false;
};

// Standard input read line by line, as a command's questions read it: from the console with
// its own echo; from a file up to CR or LF (a CR LF pair ends one line), the line echoed to
// `echo` as DOS shows typed input.
class LineInput {
 public:
  LineInput(Input& in, Output& echo) : in_(in), echo_(echo) {}
  // The next line without its end; nothing at the end of the input.
  std::optional<std::string> Next();

 private:
  Input& in_;
  Output& echo_;
  bool after_cr_ = false;
};

}  // namespace platform::shell

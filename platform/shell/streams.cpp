// SPDX-License-Identifier: MIT
#include "platform/shell/streams.h"

namespace platform::shell {

int ConsoleInput::Get() {
  const std::string key = console_.ReadKey();
  return static_cast<unsigned char>(key[0] == '\0' && key.size() > 1 ? 0 : key[0]);
}

// A close may ask for a diskette back, and an abort answered there must not leave a destructor.
FileInput::~FileInput() {
  try {
    dos_.Close(handle_);
  } catch (...) {
  }
}

int FileInput::Get() {
  if (at_ == buffer_.size()) {
    buffer_.resize(4096);
    try {
      buffer_.resize(dos_.Read(handle_, buffer_));
    } catch (const DosError&) {
      buffer_.clear();
    }
    at_ = 0;
    if (buffer_.empty()) return -1;
  }
  return static_cast<unsigned char>(buffer_[at_++]);
}

FileOutput::~FileOutput() {
  try {
    dos_.Close(handle_);
  } catch (...) {
  }
}

void FileOutput::Write(std::string_view text) {
  if (failed_) return;
  try {
    dos_.Write(handle_, text);
  } catch (const DosError&) {
    failed_ = true;  // a full disk cuts the output short, as on DOS
  }
}

std::optional<std::string> LineInput::Next() {
  if (auto* console = dynamic_cast<ConsoleInput*>(&in_)) {
    return console->console().ReadLine();
  }
  int c = in_.Get();
  if (after_cr_ && c == '\n') c = in_.Get();
  after_cr_ = false;
  if (c < 0) return std::nullopt;
  std::string line;
  while (c >= 0 && c != '\r' && c != '\n') {
    line += static_cast<char>(c);
    c = in_.Get();
  }
  after_cr_ = c == '\r';
  echo_.Write(line + "\r\n");
  return line;
}

}  // namespace platform::shell

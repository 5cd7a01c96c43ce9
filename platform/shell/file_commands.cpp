// SPDX-License-Identifier: MIT
// del, copy, type, if exist, echo and verify.
#include <algorithm>
#include <array>
#include <cstdio>
#include <span>
#include <vector>

#include "platform/core/text.h"
#include "platform/dos/names.h"
#include "platform/dos/new_file.h"
#include "platform/dos/same_file.h"
#include "platform/shell/command_line.h"
#include "platform/shell/exit_codes.h"
#include "platform/shell/internal_commands.h"
#include "platform/shell/progress_line.h"
#include "platform/shell/streams.h"

namespace platform::shell {
namespace {

std::vector<std::string> Arguments(std::string_view tail) {
  std::vector<std::string> out;
  std::string current;
  for (char c : tail) {
    if (c == ' ' || c == '\t' || c == ',') {
      if (!current.empty()) out.push_back(std::move(current));
      current.clear();
    } else {
      current += c;
    }
  }
  if (!current.empty()) out.push_back(std::move(current));
  return out;
}

bool IsDirectory(dos::Dos& dos, const std::string& path) {
  const auto entry = dos.Stat(path);
  return entry && (entry->attributes & dos::attr::kDirectory);
}

// A folder or a bare drive stands for every file in it.
std::string FilePattern(dos::Dos& dos, std::string pattern) {
  if (pattern.size() == 2 && pattern[1] == ':') return pattern + "*.*";
  if (!dos::HasWildcards(pattern) && IsDirectory(dos, pattern)) {
    if (pattern.back() != '\\' && pattern.back() != '/') pattern += '\\';
    return pattern + "*.*";
  }
  return pattern;
}

bool Confirmed(CommandContext& context, std::string_view question) {
  LineInput lines(context.in, context.out);
  for (;;) {
    context.out.Write(question);
    const auto answer = lines.Next();
    if (!answer) return false;
    const std::string text = dos::UpperCase(Trim(*answer));
    if (text == "Y") return true;
    if (text == "N") return false;
  }
}

void CloseQuietly(dos::Dos& dos, dos::Handle handle) {
  try {
    dos.Close(handle);
  } catch (const DosError&) {
  }
}

// Where a copy shows how far it has come: on the console, when the copy's output is the
// console and either file is on a slow medium.
Tty* ProgressConsole(CommandContext& context, dos::Handle from, dos::Handle to) {
  const bool slow = context.dos.OnSlowMedium(from) || context.dos.OnSlowMedium(to);
  return slow ? context.out.Console() : nullptr;
}

std::uint64_t SizeOf(dos::Dos& dos, dos::Handle handle) {
  const std::uint64_t size = dos.Seek(handle, 0, SEEK_END);
  dos.Seek(handle, 0, SEEK_SET);
  return size;
}

// A source that could not be opened or read, with what DOS says of it.
class SourceUnread : public DosError {
 public:
  SourceUnread(const DosError& error, std::string words) : DosError(error), words_(words) {}
  const std::string& Words() const { return words_; }

 private:
  std::string words_;
};

std::string ReadFault(dos::Dos& dos, const std::string& from) {
  return "Read fault error reading drive " + dos.FullPath(from).substr(0, 1);
}

// The source opened; a drive that is not ready was asked about and is said no more.
dos::Handle OpenSource(dos::Dos& dos, const std::string& from) {
  try {
    return dos.Open(from, dos::Access::kRead);
  } catch (const DosError& error) {
    switch (error.code()) {
      case doserr::kNotReady:
      case doserr::kInvalidDrive:
        throw;
      case doserr::kFileNotFound:
      case doserr::kPathNotFound:
        throw SourceUnread(error, "File not found - " + from);
      case doserr::kAccessDenied:
        throw SourceUnread(error, "Access denied - " + from);
      default:
        throw SourceUnread(error, ReadFault(dos, from));
    }
  }
}

// A failed read is what DOS says of a read fault, for the drive the source is on, even after
// the question about a drive that is not ready: the copy failed.
std::size_t ReadSource(dos::Dos& dos, dos::Handle source, std::span<char> buffer,
                       const std::string& from) {
  try {
    return dos.Read(source, buffer);
  } catch (const DosError& error) {
    throw SourceUnread(error, ReadFault(dos, from));
  }
}

// Copies one file with its date and time; a failed copy leaves no partial file behind, on the
// diskette it was written to even when another one is in the drive by then.
void CopyFile(CommandContext& context, const std::string& from, const std::string& to) {
  dos::Dos& dos = context.dos;
  const dos::Handle source = OpenSource(dos, from);
  try {
    const dos::FileStamp stamp = dos.GetStamp(source);
    dos::NewFile target = dos::NewFile::Create(dos, to);
    try {
      Tty* const console = ProgressConsole(context, source, target.handle());
      ProgressLine progress(console, context.timer, "Copying " + std::string(SplitPath(from).name),
                            console ? SizeOf(dos, source) : 0);
      std::array<char, 32768> buffer;
      for (std::size_t got; (got = ReadSource(dos, source, buffer, from)) > 0;) {
        target.Write(std::string_view(buffer.data(), got));
        progress.Add(got);
      }
      dos.SetStamp(target.handle(), stamp);
      target.Keep();  // writes the machine's buffer out, and may find the disk full
    } catch (...) {
      if (!target.Discard())
        context.out.Write("Partial file left: " + target.LeftBehind() + "\r\n");
      throw;
    }
  } catch (...) {
    CloseQuietly(dos, source);
    throw;
  }
  dos.Close(source);
}

std::string CopiedLine(int count) {
  char line[40];
  std::snprintf(line, sizeof line, "%9d file(s) copied\r\n", count);
  return line;
}

}  // namespace

void DeleteCommand(CommandContext& context, std::string_view tail) {
  const auto argument = RequiredArgument(context, tail);
  if (!argument) return;
  try {
    const std::string pattern = FilePattern(context.dos, *argument);
    const PatternParts parts = SplitPattern(pattern);
    if (dos::MatchesEverything(parts.name) &&
        !Confirmed(context, "All files in directory will be deleted!\r\nAre you sure (Y/N)?"))
      return;
    const auto found = context.dos.Find(pattern, 0);
    if (found.empty()) {
      context.status = exitcode::kCommandFailed;
      context.out.Write("File not found\r\n");
      return;
    }
    for (const dos::DirEntry& entry : found) {
      try {
        context.dos.Delete(parts.folder + entry.name);
      } catch (const DosError& error) {
        if (doserr::Critical(error.code())) throw;
        context.status = exitcode::kCommandFailed;
        context.out.Write("Access denied\r\n");
      }
    }
  } catch (const DosError& error) {
    ReportFailure(context, error, "File not found");
  }
}

// DOS's verify flag on while it lives, as `copy /v` has it; then as it was.
class VerifyWhile {
 public:
  VerifyWhile(dos::Dos& dos, bool on) : dos_(dos), was_(dos.Verify()) {
    if (on && !was_) dos_.SetVerify(true);
  }
  ~VerifyWhile() {
    if (dos_.Verify() != was_) dos_.SetVerify(was_);
  }
  VerifyWhile(const VerifyWhile&) = delete;
  VerifyWhile& operator=(const VerifyWhile&) = delete;

 private:
  dos::Dos& dos_;
  bool was_;
};

void CopyCommand(CommandContext& context, std::string_view tail) {
  auto arguments = Arguments(tail);
  // "/V" anywhere among them; any other word with a slash is a path, as it always was.
  const auto verify =
      std::remove_if(arguments.begin(), arguments.end(),
                     [](const std::string& word) { return dos::UpperCase(word) == "/V"; });
  const bool verified = verify != arguments.end();
  arguments.erase(verify, arguments.end());
  if (arguments.empty()) {
    RequiredArgument(context, "");
    return;
  }
  const VerifyWhile verifying(context.dos, verified);
  dos::Dos& dos = context.dos;
  int copied = 0;
  try {
    const std::string pattern = FilePattern(dos, arguments[0]);
    const PatternParts source = SplitPattern(pattern);
    const std::string destination = arguments.size() > 1 ? arguments[1] : "";
    const bool into_folder = destination.empty() ||
                             (destination.size() == 2 && destination[1] == ':') ||
                             destination.back() == '\\' || IsDirectory(dos, destination);
    std::string folder = destination;
    if (into_folder && !folder.empty() && folder.back() != '\\' && folder.back() != ':')
      folder += '\\';
    const auto found = dos.Find(pattern, 0);
    if (found.empty()) {
      context.status = exitcode::kCommandFailed;
      context.out.Write("File not found - " + arguments[0] + "\r\n");
    }
    for (const dos::DirEntry& entry : found) {
      const std::string from = source.folder + entry.name;
      const std::string to = into_folder ? folder + entry.name : destination;
      // A link is never read through: it is passed over, and the others are copied.
      if (entry.host_link) {
        context.status = exitcode::kCommandFailed;
        context.out.Write(entry.name + " is a link, not copied\r\n");
        continue;
      }
      if (dos::SameFile(dos, from, to)) {
        context.status = exitcode::kCommandFailed;
        context.out.Write("File cannot be copied onto itself\r\n");
        break;
      }
      try {
        CopyFile(context, from, to);
        ++copied;
      } catch (const SourceUnread& error) {
        context.status = exitcode::kCommandFailed;
        context.out.Write(error.Words() + "\r\n");
        break;
      } catch (const DosError& error) {
        ReportFailure(
            context, error,
            error.code() == doserr::kDiskFull ? "Insufficient disk space" : "File creation error");
        break;
      }
    }
  } catch (const DosError& error) {
    ReportFailure(context, error, "File not found - " + arguments[0]);
  }
  context.out.Write(CopiedLine(copied));
}

void TypeCommand(CommandContext& context, std::string_view tail) {
  const auto argument = RequiredArgument(context, tail);
  if (!argument) return;
  try {
    FileInput file(context.dos, context.dos.Open(*argument, dos::Access::kRead));
    std::string text;
    for (int c = file.Get(); c >= 0 && c != 0x1A; c = file.Get()) text += static_cast<char>(c);
    context.out.Write(text);
  } catch (const DosError& error) {
    ReportFailure(context, error, "File not found - " + *argument);
  }
}

void IfCommand(CommandContext& context, std::string_view tail) {
  std::string rest = Trim(tail);
  bool negate = false;
  auto take_word = [&rest]() {
    const std::size_t end = rest.find_first_of(" \t");
    std::string word = rest.substr(0, end);
    rest = end == std::string::npos ? "" : Trim(rest.substr(end));
    return word;
  };
  std::string word = take_word();
  if (dos::UpperCase(word) == "NOT") {
    negate = true;
    word = take_word();
  }
  if (dos::UpperCase(word) != "EXIST") {
    context.status = exitcode::kCommandFailed;
    context.out.Write("Syntax error\r\n");
    return;
  }
  const std::string pattern = take_word();
  if (pattern.empty() || rest.empty()) {
    context.status = exitcode::kCommandFailed;
    context.out.Write("Syntax error\r\n");
    return;
  }
  bool exists = false;
  try {
    exists = !context.dos.Find(pattern, 0).empty();
  } catch (const DosError& error) {
    if (doserr::Critical(error.code())) return;
  }
  if (exists != negate) context.status = context.run(rest);
}

void EchoCommand(CommandContext& context, std::string_view tail) {
  context.out.Write(std::string(tail) + "\r\n");
}

void VerifyCommand(CommandContext& context, std::string_view tail) {
  const std::string word = dos::UpperCase(Trim(tail));
  if (word.empty()) {
    context.out.Write(context.dos.Verify() ? "VERIFY is on\r\n" : "VERIFY is off\r\n");
  } else if (word == "ON" || word == "OFF") {
    context.dos.SetVerify(word == "ON");
  } else {
    context.status = exitcode::kCommandFailed;
    context.out.Write("Must specify ON or OFF\r\n");
  }
}

}  // namespace platform::shell

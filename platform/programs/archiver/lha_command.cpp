// SPDX-License-Identifier: MIT
#include "platform/programs/archiver/lha_command.h"

#include <cctype>

#include "platform/core/text.h"
#include "platform/programs/archiver/dos_source.h"
#include "platform/programs/common/messages.h"

namespace platform::programs {

namespace {

std::string_view NextWord(std::string_view& text) {
  text = TrimLeft(text);
  std::size_t end = 0;
  while (end < text.size() && text[end] != ' ' && text[end] != '\t') ++end;
  std::string_view word = text.substr(0, end);
  text.remove_prefix(end);
  return word;
}

std::string WithExtension(std::string_view name) {
  const std::string_view last = SplitPath(name).name;
  std::string out(name);
  if (last.find('.') == std::string_view::npos) out += ".LZH";
  return out;
}

}  // namespace

std::optional<LhaCommand> ParseLhaCommand(std::string_view tail) {
  LhaCommand command;
  std::string_view word = NextWord(tail);
  if (word.size() != 1) return std::nullopt;
  command.command = static_cast<char>(std::tolower(static_cast<unsigned char>(word[0])));
  if (command.command != 'a' && command.command != 'e' && command.command != 'l')
    return std::nullopt;
  for (;;) {
    std::string_view rest = tail;
    word = NextWord(rest);
    if (word.size() < 2 || word[0] != '/') break;
    if (word.size() > 3 && std::tolower(static_cast<unsigned char>(word[1])) == 's' &&
        word[2] == ':') {
      command.skipped.emplace_back(word.substr(3));
      tail = rest;
      continue;
    }
    for (char c : word.substr(1)) {
      if (std::tolower(static_cast<unsigned char>(c)) != 'x') return std::nullopt;
    }
    command.paths = true;
    tail = rest;
  }
  word = NextWord(tail);
  if (word.empty()) return std::nullopt;
  command.archive = WithExtension(word);
  command.rest = std::string(TrimRight(TrimLeft(tail)));
  return command;
}

int WithArchive(shell::ProgramContext& context, const LhaCommand& command,
                const std::function<int(LzhReader&, DosFile&)>& body) {
  try {
    DosFile file = DosFile::Open(context.dos, command.archive);
    DosSource bytes(file);
    LzhReader reader(bytes);
    return body(reader, file);
  } catch (const LzhError& error) {
    Say(context, command.archive + " is not an LZH archive or is damaged (" + error.what() + ")");
    return shell::exitcode::kDamaged;
  } catch (const DosError& error) {
    Say(context, DosMessage(error));
    // A missing archive is one that is not there to read.
    const bool missing =
        error.code() == doserr::kFileNotFound || error.code() == doserr::kPathNotFound;
    return missing ? shell::exitcode::kDamaged : ExitCodeOf(error);
  }
}

std::string ArchiveName(const LhaCommand& command) {
  return UpperCase(SplitPath(command.archive).name);
}

}  // namespace platform::programs

// SPDX-License-Identifier: MIT
#include "platform/shell/interpreter.h"

#include <memory>

#include "platform/core/text.h"
#include "platform/dos/names.h"
#include "platform/shell/command_line.h"
#include "platform/shell/exit_codes.h"
#include "platform/shell/internal_commands.h"
#include "platform/shell/streams.h"

namespace platform::shell {
namespace {

// The interpreter's line buffer: a longer line is refused whole, never cut and run.
constexpr std::size_t kLongestLine = 127;

// The critical-error prompt on the console while a command runs; when a file is bound to
// another diskette than the one in the drive, the prompt asks for that one.
dos::CriticalAnswer AskAbortRetryFail(Tty& console, char letter, bool writing,
                                      const std::optional<std::string>& awaited,
                                      const std::optional<std::string>& fault) {
  if (fault)
    console.Write("\r\n" + *fault + (writing ? " writing" : " reading") + " drive " + letter);
  else if (!awaited)
    console.Write(std::string("\r\nNot ready ") + (writing ? "writing" : "reading") + " drive " +
                  letter);
  else if (awaited->empty())
    console.Write(std::string("\r\nInsert the diskette that was in drive ") + letter);
  else
    console.Write("\r\nInsert diskette " + *awaited + " in drive " + letter);
  console.Write("\r\nAbort, Retry, Fail?");
  for (;;) {
    const std::string key = console.ReadKey();
    if (key.size() != 1) continue;
    const char answer = platform::UpperChar(key[0]);
    if (answer != 'A' && answer != 'R' && answer != 'F') continue;
    console.Write(key + "\r\n");
    if (answer == 'A') return dos::CriticalAnswer::kAbort;
    return answer == 'R' ? dos::CriticalAnswer::kRetry : dos::CriticalAnswer::kFail;
  }
}

class HandlerScope {
 public:
  HandlerScope(dos::Dos& dos, dos::CriticalErrorHandler handler)
      : dos_(dos), saved_(dos.SetCriticalErrorHandler(std::move(handler))) {}
  ~HandlerScope() { dos_.SetCriticalErrorHandler(std::move(saved_)); }

 private:
  dos::Dos& dos_;
  dos::CriticalErrorHandler saved_;
};

// The program a typed name stands for: a drive or a path before it and an extension after it
// are dropped ("a:splice", "c:\bin\lha.exe").
std::string ProgramName(std::string_view word) {
  const std::string_view name = SplitPath(word, kDosOrSlashSeparators).name;
  const std::size_t dot = name.find('.');
  std::string lower(name.substr(0, dot));
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower;
}

}  // namespace

Interpreter::Interpreter(dos::Dos& dos, Tty& console, Calendar& calendar, Timer& timer,
                         ProgramTable programs)
    : dos_(dos),
      console_(console),
      calendar_(calendar),
      timer_(timer),
      programs_(std::move(programs)) {}

bool Interpreter::RunLine(std::string_view line) {
  status_ = exitcode::kCommandFailed;
  if (line.size() > kLongestLine) {
    console_.Write("Line too long\r\n");
    return true;
  }
  std::string text = Trim(line);
  if (!text.empty() && text[0] == '@') text = Trim(text.substr(1));
  if (text.empty()) {
    status_ = exitcode::kDone;
    return true;
  }
  const auto redirected = SplitRedirections(text);
  if (!redirected) {
    console_.Write("Syntax error\r\n");
    return true;
  }
  if (dos::UpperCase(redirected->command) == "EXIT") {
    status_ = exitcode::kDone;
    return false;
  }
  HandlerScope scope(dos_, [this](char letter, bool writing) {
    return AskAbortRetryFail(console_, letter, writing, dos_.AwaitedVolume(letter),
                             dos_.MediumFaultText(letter));
  });
  try {
    std::unique_ptr<Input> in = std::make_unique<ConsoleInput>(console_);
    std::unique_ptr<Output> out = std::make_unique<ConsoleOutput>(console_);
    // CON in a redirection is the console itself; the other devices are the DOS layer's.
    if (redirected->input && dos::DeviceName(*redirected->input) != "CON") {
      try {
        in = std::make_unique<FileInput>(dos_, dos_.Open(*redirected->input, dos::Access::kRead));
      } catch (const DosError& error) {
        if (!doserr::Critical(error.code())) console_.Write("File not found\r\n");
        return true;
      }
    }
    if (redirected->output && dos::DeviceName(*redirected->output) != "CON") {
      try {
        const std::string& name = *redirected->output;
        dos::Handle handle = -1;
        if (redirected->append && dos_.Stat(name)) {
          handle = dos_.Open(name, dos::Access::kWrite);
          dos_.Seek(handle, 0, SEEK_END);
        } else {
          handle = dos_.Create(name);
        }
        out = std::make_unique<FileOutput>(dos_, handle);
      } catch (const DosError& error) {
        if (!doserr::Critical(error.code())) console_.Write("File creation error\r\n");
        return true;
      }
    }
    status_ = Run(redirected->command, *in, *out);
  } catch (const dos::AbortProgram&) {
    status_ = exitcode::kFailed;
  } catch (const DosError& error) {
    // A failure no command reported itself ends the line with the DOS words for it.
    status_ = exitcode::kFailed;
    if (!doserr::Critical(error.code()))
      console_.Write(std::string(DosErrorText(error.code())) + "\r\n");
  }
  return true;
}

int Interpreter::Run(std::string_view command, Input& in, Output& out) {
  const CommandWord word = SplitCommandWord(command);
  CommandContext context{
      dos_, console_, in, out, calendar_, timer_, [this, &in, &out](std::string_view next) {
        return Run(next, in, out);
      }};
  const std::string upper = dos::UpperCase(word.word);
  if (upper.size() == 2 && upper[1] == ':' && std::isalpha(static_cast<unsigned char>(upper[0]))) {
    if (word.tail.empty()) {
      ChangeDrive(context, upper[0]);
      return context.status;
    }
  } else if (InternalCommand internal = FindInternal(upper)) {
    internal(context, word.tail);
    return context.status;
  }
  auto program = programs_.find(ProgramName(word.word));
  if (program == programs_.end() || word.word.back() == ':') {
    out.Write("Bad command or file name\r\n");
    return exitcode::kCommandFailed;
  }
  ProgramContext program_context{dos_, console_, in, out, calendar_, timer_, word.word, word.tail};
  try {
    return program->second(program_context);
  } catch (const DosError& error) {
    if (!doserr::Critical(error.code()))
      out.Write(std::string(DosErrorText(error.code())) + "\r\n");
    return error.code() == doserr::kDiskFull ? exitcode::kDiskFull : exitcode::kFailed;
  }
}

void Interpreter::RunInteractive() {
  try {
    for (;;) {
      const char letter = dos_.CurrentDrive();
      console_.Write(std::string{letter} + ":\\" + dos_.CurrentDirectory(letter) + ">");
      // One character more than a line may hold, so that a longer one is seen and refused.
      if (!RunLine(console_.ReadLine(kLongestLine + 1))) return;
    }
  } catch (const EndOfInput&) {
  }
}

}  // namespace platform::shell

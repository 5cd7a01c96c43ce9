// SPDX-License-Identifier: MIT
// Drive change, cd, md and rd.
#include "platform/core/errors.h"
#include "platform/core/text.h"
#include "platform/shell/command_line.h"
#include "platform/shell/exit_codes.h"
#include "platform/shell/internal_commands.h"

namespace platform::shell {
namespace {

// md and rd: a folder's name is the whole tail, as host folders may have blanks in their names.
void FolderOperation(CommandContext& context, std::string_view tail,
                     void (dos::Dos::*operation)(std::string_view), std::string_view failure) {
  if (!RequiredArgument(context, tail)) return;
  try {
    (context.dos.*operation)(Trim(tail));
  } catch (const DosError& error) {
    ReportFailure(context, error, failure);
  }
}

}  // namespace

void ChangeDrive(CommandContext& context, char letter) {
  if (!context.dos.DriveExists(letter)) {
    context.status = exitcode::kCommandFailed;
    context.out.Write(std::string(DosErrorText(doserr::kInvalidDrive)) + "\r\n");
    return;
  }
  const std::string drive{letter, ':'};
  try {
    // Touching the drive's current directory asks for the medium, as DOS does.
    context.dos.ChangeDirectory(drive + ".");
  } catch (const DosError& error) {
    if (doserr::Critical(error.code())) {
      context.status = exitcode::kCommandFailed;
      return;
    }
    context.dos.ChangeDirectory(drive + "\\");
  }
  context.dos.SetCurrentDrive(letter);
}

void ChangeDirectoryCommand(CommandContext& context, std::string_view tail) {
  const std::string path = Trim(tail);
  if (path.empty() || (path.size() == 2 && path[1] == ':')) {
    const char letter = path.empty() ? context.dos.CurrentDrive() : platform::UpperChar(path[0]);
    if (!context.dos.DriveExists(letter)) {
      context.status = exitcode::kCommandFailed;
      context.out.Write(std::string(DosErrorText(doserr::kInvalidDrive)) + "\r\n");
      return;
    }
    context.out.Write(std::string{letter} + ":\\" + context.dos.CurrentDirectory(letter) + "\r\n");
    return;
  }
  try {
    context.dos.ChangeDirectory(path);
  } catch (const DosError& error) {
    ReportFailure(context, error, "Invalid directory");
  }
}

void MakeDirectoryCommand(CommandContext& context, std::string_view tail) {
  FolderOperation(context, tail, &dos::Dos::MakeDirectory, "Unable to create directory");
}

void RemoveDirectoryCommand(CommandContext& context, std::string_view tail) {
  FolderOperation(context, tail, &dos::Dos::RemoveDirectory,
                  "Invalid path, not directory,\r\nor directory not empty");
}

}  // namespace platform::shell

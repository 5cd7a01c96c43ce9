// SPDX-License-Identifier: MIT
#include "platform/programs/format/format.h"

#include <cstdio>
#include <functional>
#include <system_error>
#include <vector>

#include "platform/core/errors.h"
#include "platform/core/text.h"
#include "platform/dos/names.h"
#include "platform/fat/format.h"
#include "platform/shell/ask_letter.h"
#include "platform/shell/exit_codes.h"

namespace fs = std::filesystem;

namespace platform::programs {
namespace {

using diskette::DisketteType;

struct Request {
  char drive = 0;
  DisketteType type = DisketteType::k1440K;
};

struct Switches {
  std::string_view text;
  DisketteType type;
};

// The switch sets that name a diskette type; none means the drive's own 1.44 MB.
constexpr Switches kSwitchSets[] = {
    {"/4", DisketteType::k360K},           {"/N:9 /T:80", DisketteType::k720K},
    {"/T:80 /N:9", DisketteType::k720K},   {"/N:9 /T:40", DisketteType::k360K},
    {"/N:15 /T:80", DisketteType::k1200K}, {"/N:18 /T:80", DisketteType::k1440K},
    {"/F:360", DisketteType::k360K},       {"/F:720", DisketteType::k720K},
    {"/F:1.2", DisketteType::k1200K},      {"/F:1.44", DisketteType::k1440K},
};

Outcome<Request> ParseTail(std::string_view tail) {
  std::vector<std::string> words;
  std::string word;
  for (char c : tail) {
    if (c == ' ' || c == '\t') {
      if (!word.empty()) words.push_back(std::move(word));
      word.clear();
    } else {
      word += c;
    }
  }
  if (!word.empty()) words.push_back(std::move(word));
  if (words.empty() || words[0].size() != 2 || words[0][1] != ':' ||
      !std::isalpha(static_cast<unsigned char>(words[0][0])))
    return Refusal{"Required parameter missing"};
  Request request;
  request.drive = platform::UpperChar(words[0][0]);
  std::string switches;
  for (std::size_t i = 1; i < words.size(); ++i)
    switches += (i > 1 ? " " : "") + dos::UpperCase(words[i]);
  if (switches.empty()) return request;
  for (const Switches& set : kSwitchSets)
    if (set.text == switches) {
      request.type = set.type;
      return request;
    }
  return Refusal{"Invalid parameter"};
}

bool WaitForEnter(Tty& console) {
  for (;;) {
    const std::string key = console.ReadKey();
    if (key == "\r") return true;
    if (key == "\x1b") return false;
  }
}

bool AskYesNo(Tty& console, std::string_view question) {
  console.Write(question);
  return shell::AskLetter(console, "YN") == 'Y';
}

void EmptyFolder(const fs::path& folder) {
  std::error_code error;
  std::vector<fs::path> items;
  for (const fs::directory_entry& item : fs::directory_iterator(folder, error))
    items.push_back(item.path());
  for (const fs::path& item : items) fs::remove_all(item, error);
}

// Formats through `work`, which gives the words of its failure or "" when done: the progress
// climbs and "Format complete" shows only after the work is done; a failure ends the
// percentage where the work began, with its words and "Format terminated". True when done.
bool FormatShowingProgress(Tty& console, std::string_view type_name,
                           const std::function<std::string()>& work) {
  console.Write(std::string("Formatting ") + std::string(type_name) + "\r\n");
  console.Write("\r  0 percent completed.");
  if (const std::string failure = work(); !failure.empty()) {
    console.Write("\r\n" + failure + "\r\nFormat terminated\r\n");
    return false;
  }
  char line[40];
  for (int percent = 10; percent <= 100; percent += 10) {
    std::snprintf(line, sizeof line, "\r%3d percent completed.", percent);
    console.Write(line);
  }
  console.Write("\rFormat complete          \r\n");
  return true;
}

void ShowTotals(shell::ProgramContext& context, char drive) {
  const dos::DiskFree free = context.dos.FreeSpace(drive);
  const long long cluster =
      static_cast<long long>(free.bytes_per_sector) * free.sectors_per_cluster;
  char line[96];
  std::snprintf(line, sizeof line,
                "\r\n%10lld bytes total disk space\r\n%10lld bytes available on disk\r\n\r\n",
                cluster * free.total_clusters, cluster * free.free_clusters);
  context.console.Write(line);
}

// One diskette; false when the user gave up. `status` tells how it went.
bool FormatOnce(shell::ProgramContext& context, const FormatDrives& drives, const Request& request,
                int& status) {
  Tty& console = context.console;
  const std::string drive{request.drive, ':'};
  console.Write("Insert new diskette for drive " + drive + "\r\nand press ENTER when ready...");
  status = shell::exitcode::kAbandoned;
  if (!WaitForEnter(console)) return false;
  status = shell::exitcode::kFailed;
  console.Write("\r\n\r\n");
  const auto medium = drives.fat(request.drive);
  // Asks for a diskette while none is in the drive. A drive of its own FAT medium is not
  // asked: what it holds need not be a file system yet, and its format says when none is in.
  try {
    if (!medium) context.dos.SerialNumber(request.drive);
  } catch (const DosError&) {
    console.Write("Format terminated\r\n");
    return true;
  }
  // The serial number and the label's stamp both come from the machine's clock.
  const DateTime now = context.calendar.Now();
  const std::uint32_t serial = fat::SerialFor(now);
  const FileStamp made = PackStamp(now);
  if (diskette::DisketteBox* box = drives.box(request.drive)) {
    const bool formatted =
        FormatShowingProgress(console, fat::KindOf(request.type).name, [&]() -> std::string {
          try {
            box->Format(request.type, serial, made);
            return {};
          } catch (const diskette::BoxError& error) {
            return error.what();
          }
        });
    if (!formatted) return true;
  } else if (medium) {
    if (medium->real_drive)
      console.Write(
          "A USB floppy drive takes no low-level format: the file system is written anew "
          "(quick format)\r\n");
    const bool formatted =
        FormatShowingProgress(console, fat::KindOf(request.type).name, [&]() -> std::string {
          const Outcome<> done = medium->format(request.type, serial, made);
          return done ? std::string() : done.refusal();
        });
    if (!formatted) return true;
  } else {
    const auto folder = drives.medium(request.drive);
    console.Write("WARNING, ALL DATA ON REMOVABLE DISK\r\nDRIVE " + drive + " WILL BE LOST!\r\n");
    if (!folder || !AskYesNo(console, "Proceed with Format (Y/N)?")) {
      if (folder) status = shell::exitcode::kAbandoned;
      console.Write("Format terminated\r\n");
      return true;
    }
    FormatShowingProgress(console, "removable disk", [&] {
      EmptyFolder(*folder);
      return std::string();
    });
  }
  ShowTotals(context, request.drive);
  status = shell::exitcode::kDone;
  return true;
}

}  // namespace

shell::ProgramEntry MakeFormat(FormatDrives drives) {
  return [drives = std::move(drives)](shell::ProgramContext& context) {
    const auto request = ParseTail(context.tail);
    if (!request) {
      context.console.Write(request.refusal() + "\r\n");
      return shell::exitcode::kUsage;
    }
    if (!context.dos.DriveExists(request->drive)) {
      context.console.Write(std::string(DosErrorText(doserr::kInvalidDrive)) + "\r\n");
      return shell::exitcode::kFailed;
    }
    if (!drives.box(request->drive) && !drives.medium(request->drive) &&
        !drives.fat(request->drive)) {
      context.console.Write(std::string("Drive ") + request->drive +
                            ": is a fixed disk; only diskettes are formatted\r\n");
      return shell::exitcode::kFailed;
    }
    // The last diskette's outcome: the one now in the drive.
    int status = shell::exitcode::kDone;
    while (FormatOnce(context, drives, *request, status))
      if (!AskYesNo(context.console, "Format another (Y/N)?")) return status;
    return status;
  };
}

}  // namespace platform::programs

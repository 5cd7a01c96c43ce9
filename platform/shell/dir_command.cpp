// SPDX-License-Identifier: MIT
// dir: the MS-DOS listing that the program reads back column by column. A file line has the
// name in columns 1 to 8, the extension in 10 to 12 and the size right-aligned ending in
// column 22, without separators, then the date and the time.
#include <cstdio>
#include <optional>

#include "platform/dos/names.h"
#include "platform/shell/command_line.h"
#include "platform/shell/exit_codes.h"
#include "platform/shell/internal_commands.h"
#include "platform/shell/listing.h"

namespace platform::shell {
namespace {

void EntryLine(Listing& listing, const dos::DirEntry& entry) {
  const std::size_t dot =
      entry.name == "." || entry.name == ".." ? std::string::npos : entry.name.find('.');
  const std::string stem = entry.name.substr(0, dot);
  const std::string ext = dot == std::string::npos ? "" : entry.name.substr(dot + 1);
  const DateTime when = dos::UnpackStamp(entry.stamp);
  const bool folder = entry.attributes & dos::attr::kDirectory;
  const int hour = when.hour % 12 == 0 ? 12 : when.hour % 12;
  char line[96];
  std::snprintf(line, sizeof line, "%-8s %-3s %9s %02d-%02d-%02d %2d:%02d%c", stem.c_str(),
                ext.c_str(), folder ? "<DIR>    " : std::to_string(entry.size).c_str(), when.month,
                when.day, when.year % 100, hour, when.minute, when.hour < 12 ? 'a' : 'p');
  listing.Text(line);
  if (dos::UpperCase(entry.long_name) != entry.name) {
    listing.Text("  ");
    listing.Name(entry.long_name);
  }
  listing.Text("\r\n");
}

void Heading(Listing& listing, char letter, const std::string& label, std::uint32_t serial,
             const std::string& folder) {
  listing.Text("\r\n Volume in drive " + std::string{letter});
  if (label.empty()) {
    listing.Text(" has no label\r\n");
  } else {
    listing.Text(" is ");
    listing.Name(label);
    listing.Text("\r\n");
  }
  char line[96];
  std::snprintf(line, sizeof line, " Volume Serial Number is %04X-%04X\r\n", serial >> 16,
                serial & 0xFFFF);
  listing.Text(line);
  listing.Text(" Directory of  ");
  listing.Name(folder);
  listing.Text("\r\n\r\n");
}

// "dir" names a folder, a drive, a pattern, or a file without its extension.
std::string ListPattern(dos::Dos& dos, std::string argument) {
  if (argument.empty()) return "*.*";
  const char last = argument.back();
  if (last == ':' || last == '\\' || last == '/') return argument + "*.*";
  if (!dos::HasWildcards(argument)) {
    const auto entry = dos.Stat(argument);
    if (entry && (entry->attributes & dos::attr::kDirectory)) return argument + "\\*.*";
  }
  if (SplitPattern(argument).name.find('.') == std::string::npos) argument += ".*";
  return argument;
}

long long FreeBytes(const dos::DiskFree& free) {
  return static_cast<long long>(free.free_clusters) * free.sectors_per_cluster *
         free.bytes_per_sector;
}

}  // namespace

void DirCommand(CommandContext& context, std::string_view tail) {
  // Switches (/w, /p) change nothing in this listing; a path may have blanks in it.
  const std::string argument = Trim(tail.substr(0, tail.find('/')));
  dos::Dos& dos = context.dos;
  try {
    const std::string pattern = ListPattern(dos, argument);
    const std::string folder = dos.FullPath(SplitPattern(pattern).folder + ".");
    const char letter = folder[0];
    const std::string label = dos.VolumeLabel(letter);
    const std::uint32_t serial = dos.SerialNumber(letter);
    auto found = dos.Find(pattern, dos::attr::kDirectory);
    if (folder.size() > 3 && dos::WildcardMatch(SplitPattern(pattern).name, ".")) {
      dos::DirEntry self;
      self.attributes = dos::attr::kDirectory;
      if (const auto here = dos.Stat(folder)) self.stamp = here->stamp;
      self.name = self.long_name = "..";
      found.insert(found.begin(), self);
      self.name = self.long_name = ".";
      found.insert(found.begin(), self);
    }
    // Everything that can fail is asked before the first line goes out.
    const long long bytes = found.empty() ? 0 : FreeBytes(dos.FreeSpace(letter));
    Listing listing(context.out);
    Heading(listing, letter, label, serial, folder);
    if (found.empty()) {
      listing.Text("File not found\r\n");
      listing.Flush();
      context.status = exitcode::kCommandFailed;
      return;
    }
    for (const dos::DirEntry& entry : found) EntryLine(listing, entry);
    char line[96];
    std::snprintf(line, sizeof line, "%9zu File(s) %9lld bytes free\r\n", found.size(), bytes);
    listing.Text(line);
    listing.Flush();
  } catch (const DosError& error) {
    ReportFailure(context, error, "Path not found");
  }
}

}  // namespace platform::shell

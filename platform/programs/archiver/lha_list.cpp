// SPDX-License-Identifier: MIT
// lha l: the archive's members, one line each, on standard output. A file's or a link's line
// starts with "+", a blank and its 12-column 8.3 name; headings and totals never start with "+".
#include <cstdio>
#include <ctime>

#include "platform/programs/archiver/archive_progress.h"
#include "platform/programs/archiver/kept_listings.h"
#include "platform/programs/archiver/lha_command.h"
#include "platform/programs/archiver/member_names.h"
#include "platform/programs/common/dos_file.h"
#include "platform/shell/listing.h"

namespace platform::programs {

namespace {

std::string Ratio(std::uint64_t packed, std::uint64_t original) {
  char text[16];
  std::snprintf(
      text, sizeof text, "%5.1f%%",
      original == 0 ? 100.0 : 100.0 * static_cast<double>(packed) / static_cast<double>(original));
  return text;
}

std::string Stamp(std::int64_t unix_time) {
  const std::time_t when = static_cast<std::time_t>(unix_time);
  std::tm local{};
  localtime_r(&when, &local);
  char text[32];
  std::snprintf(text, sizeof text, "%02d-%02d-%02d %02d:%02d:%02d", local.tm_mon + 1, local.tm_mday,
                local.tm_year % 100, local.tm_hour, local.tm_min, local.tm_sec);
  return text;
}

std::string Line(const char* format, auto... values) {
  char text[160];
  std::snprintf(text, sizeof text, format, values...);
  return text;
}

}  // namespace

int LhaList(shell::ProgramContext& caller, const LhaCommand& command, KeptListings* kept) {
  return WithArchive(caller, command, [&](LzhReader& reader, DosFile& file) {
    ArchiveProgress progress(caller);
    shell::ProgramContext& context = progress.context();
    // A listing on the console shows by itself how far it has come.
    progress.Begin("Reading " + ArchiveName(command), file.Size(),
                   !context.out.Console() && context.dos.OnSlowMedium(file.handle()));
    shell::Listing out(context.out);
    out.Text("Listing of archive ");
    out.Name(context.dos.FullPath(command.archive));
    out.Text("\r\n\r\n");
    out.Text("  Name          Original    Packed  Ratio    Date     Time    Path\r\n");
    const std::string rule =
        "------------ ---------- --------- ------ -------- --------  ----------------\r\n";
    out.Text(rule);
    ShortNames names;
    ArchiveListing listing;
    const ArchiveKey key = KeyOf(context.dos, file.handle(), file.Size());
    MemberInfo info;
    std::uint64_t original = 0;
    std::uint64_t packed = 0;
    int files = 0;
    std::uint64_t gone = 0;  // the archive's bytes gone through
    while (reader.Next(info)) {
      progress.Count(info.end_offset - gone);
      gone = info.end_offset;
      if (info.directory) continue;
      const std::string name = names.Next(StoredFileName(info.path, info.OwnName()));
      if (kept) {
        if (info.link) listing.AddLink(info);
        listing.AddFile(info, name);
      }
      // A link, which holds no data, shows its text's length and nothing packed.
      const std::uint64_t size = info.link ? info.link_target.size() : info.size;
      out.Text(Line("+ %-12s %10llu %9llu %s %s  ", name.c_str(),
                    static_cast<unsigned long long>(size),
                    static_cast<unsigned long long>(info.packed_size),
                    Ratio(info.packed_size, size).c_str(), Stamp(info.unix_time).c_str()));
      out.Name(DisplayPath(info.path));
      out.Text("\r\n");
      original += size;
      packed += info.packed_size;
      ++files;
    }
    progress.Complete();
    // Kept only when the archive is still the one whose headers were walked.
    if (kept && KeyOf(context.dos, file.handle(), file.Size()) == key)
      kept->Keep(key, std::move(listing));
    out.Text(rule);
    out.Text(Line("  %5d files %10llu %9llu %s\r\n", files,
                  static_cast<unsigned long long>(original),
                  static_cast<unsigned long long>(packed), Ratio(packed, original).c_str()));
    out.Flush();
    return 0;
  });
}

}  // namespace platform::programs

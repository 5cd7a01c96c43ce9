// lha e: writes the archive's members (or the one named) under the current directory. Each
// file is written under a temporary name and put in place only when its CRC matched; an
// existing file is replaced only when the user says so.
#include <vector>

#include "platform/dos/names.h"
#include "platform/programs/archiver/dos_file.h"
#include "platform/programs/archiver/lha_command.h"
#include "platform/programs/archiver/member_names.h"

namespace platform::programs {

namespace {

constexpr std::string_view kTempName = "LHA$$$.TMP";

std::string Join(const std::vector<std::string>& parts, std::size_t count) {
  std::string path;
  for (std::size_t i = 0; i < count; ++i) path += (i == 0 ? "" : "\\") + parts[i];
  return path;
}

class Extractor {
 public:
  Extractor(shell::ProgramContext& context, const LhaCommand& command) : context_(context), command_(command) {
    wanted_ = dos::UpperCase(command.rest);
  }

  void Member(LzhReader& reader, const MemberInfo& info) {
    const bool file = !info.directory && !info.link;
    const std::string display = DisplayPath(info.path);
    if (file) {
      const std::string name = names_.Next(StoredFileName(info.path));
      if (!wanted_.empty() && name != wanted_) return;
      found_ = true;
    } else if (!wanted_.empty()) {
      if (info.link) links_.push_back(info.path);
      return;
    }
    auto parts = SafeDosComponents(info.path);
    if (!parts || ThroughLink(info.path)) {
      Say(context_, display + ": unsafe path, not extracted");
      return;
    }
    if (info.link) {
      links_.push_back(info.path);
      Say(context_, display + ": a link, not extracted");
      return;
    }
    if (!command_.paths) parts = std::vector<std::string>{parts->back()};
    try {
      if (info.directory) {
        MakeFolders(*parts, parts->size());
        return;
      }
      File(reader, info, *parts);
    } catch (const DosError& error) {
      if (error.code() == doserr::kDiskFull || error.code() == doserr::kNotReady) throw;
      Say(context_, display + ": " + DosMessage(error) + ", not extracted");
      return;
    }
  }

  bool found() const { return found_; }

 private:
  bool ThroughLink(const std::string& path) const {
    for (const std::string& link : links_) {
      if (path.size() > link.size() && path.compare(0, link.size(), link) == 0 && path[link.size()] == '/') return true;
    }
    return false;
  }

  void MakeFolders(const std::vector<std::string>& parts, std::size_t count) {
    for (std::size_t i = 1; i <= count; ++i) {
      const std::string folder = Join(parts, i);
      const auto stat = context_.dos.Stat(folder);
      if (!stat) {
        context_.dos.MakeDirectory(folder);
      } else if (!(stat->attributes & dos::attr::kDirectory)) {
        throw DosError(doserr::kPathNotFound, folder);
      }
    }
  }

  bool Overwrite(const std::string& target) {
    if (all_) return true;
    context_.console.Write(target + " exists. Overwrite? [Y/N/A] ");
    for (;;) {
      const std::string key = context_.console.ReadKey();
      // No more keys at all (input at its end) answers no.
      const char c = key.empty() ? 'N' : key.size() == 1 ? static_cast<char>(key[0] & ~0x20) : 0;
      if (c == 'Y' || c == 'N' || c == 'A') {
        context_.console.Write(std::string(1, c) + "\r\n");
        all_ = c == 'A';
        return c != 'N';
      }
    }
  }

  void File(LzhReader& reader, const MemberInfo& info, const std::vector<std::string>& parts) {
    MakeFolders(parts, parts.size() - 1);
    const std::string target = Join(parts, parts.size());
    if (context_.dos.Stat(target) && !Overwrite(target)) return;
    const std::string folder = Join(parts, parts.size() - 1);
    const std::string temp = folder.empty() ? std::string(kTempName) : folder + "\\" + std::string(kTempName);
    try {
      DosFile out = DosFile::Create(context_.dos, temp);
      std::vector<char> buffer(1 << 16);
      while (std::size_t n = reader.Read(buffer)) out.Write(std::string_view(buffer.data(), n));
    } catch (const LzhError& error) {
      context_.dos.Delete(temp);
      Say(context_, target + ": " + error.what() + ", not extracted");
      return;
    } catch (...) {
      if (context_.dos.Stat(temp)) context_.dos.Delete(temp);
      throw;
    }
    context_.dos.Rename(temp, target, true);
    context_.dos.SetUnixTime(target, info.unix_time);
    Say(context_, "Melting  " + target);
  }

  shell::ProgramContext& context_;
  const LhaCommand& command_;
  std::string wanted_;
  ShortNames names_;
  std::vector<std::string> links_;
  bool all_ = false;
  bool found_ = false;
};

}  // namespace

int LhaExtract(shell::ProgramContext& context, const LhaCommand& command) {
  return WithArchive(context, command, [&](LzhReader& reader) {
    Extractor extractor(context, command);
    MemberInfo info;
    while (reader.Next(info)) extractor.Member(reader, info);
    if (!command.rest.empty() && !extractor.found()) {
      Say(context, command.rest + ": not found in " + command.archive);
      return 1;
    }
    return 0;
  });
}

}  // namespace platform::programs

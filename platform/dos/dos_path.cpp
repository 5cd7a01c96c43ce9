// SPDX-License-Identifier: MIT
#include "platform/dos/dos_path.h"

#include <algorithm>
#include <cctype>

#include "platform/core/errors.h"
#include "platform/core/text.h"

namespace platform::dos {

namespace {

// Compared by hand: find_first_of looks each character up in the set with a library call.
constexpr bool IsSeparator(char c) { return c == '\\' || c == '/'; }

void AppendPathParts(std::vector<std::string>& parts, std::string_view rest,
                     std::string_view subject) {
  // Room for every part at once: the list is not grown part by part.
  parts.reserve(parts.size() + 1 + std::count_if(rest.begin(), rest.end(), IsSeparator));
  std::size_t start = 0;
  while (start <= rest.size()) {
    const auto cut =
        std::find_if(rest.begin() + static_cast<std::ptrdiff_t>(start), rest.end(), IsSeparator);
    const auto end = static_cast<std::size_t>(cut - rest.begin());
    std::string_view part = rest.substr(start, end - start);
    // "NAME." is NAME without an extension, as DOS reads it.
    if (part != "." && part != ".." && part.find_first_not_of('.') != std::string_view::npos)
      while (part.back() == '.') part.remove_suffix(1);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      if (part.find_first_not_of('.') == std::string_view::npos)
        throw DosError(doserr::kPathNotFound, std::string(subject));
      parts.emplace_back(part);
    }
    start = end + 1;
  }
}

}  // namespace

DosPath ParseDosPath(std::string_view path, char current_drive,
                     const std::function<std::string(char)>& current_directory) {
  DosPath out;
  out.drive = current_drive;
  std::string_view rest = path;
  if (rest.size() >= 2 && rest[1] == ':') {
    const unsigned char letter = static_cast<unsigned char>(rest[0]);
    if (!std::isalpha(letter)) throw DosError(doserr::kInvalidDrive, std::string(path));
    out.drive = UpperChar(rest[0]);
    rest.remove_prefix(2);
  }
  if (rest.empty() || (rest[0] != '\\' && rest[0] != '/'))
    out.parts = SplitDirectory(current_directory(out.drive));
  AppendPathParts(out.parts, rest, path);
  return out;
}

std::vector<std::string> SplitDirectory(std::string_view directory) {
  std::vector<std::string> parts;
  AppendPathParts(parts, directory, directory);
  return parts;
}

std::string InFolder(std::string_view folder, std::string_view name) {
  std::string out(folder);
  if (!out.empty() && out.back() != '\\' && out.back() != ':') out += '\\';
  return out += name;
}

std::string JoinParts(const std::vector<std::string>& parts) {
  std::string out;
  for (const std::string& part : parts) {
    if (!out.empty()) out += '\\';
    out += part;
  }
  return out;
}

}  // namespace platform::dos

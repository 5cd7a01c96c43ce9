// SPDX-License-Identifier: MIT
// Host paths of a volume's objects as plain strings ("/srv/c/DATA/FILE.TXT"): joined and taken
// apart by their last '/' with no parsing into parts, as the paths are built only from the
// volume's canonical root and names its listings gave.
#pragma once

#include <string>
#include <string_view>

namespace platform::dos {

// `name` inside `folder`: "/a" and "b" give "/a/b", "/" and "b" give "/b".
inline std::string JoinHost(std::string_view folder, std::string_view name) {
  std::string out;
  out.reserve(folder.size() + 1 + name.size());
  out += folder;
  if (!out.ends_with('/')) out += '/';
  return out += name;
}

// The folder that holds `path`: "/a" for "/a/b", "/" for "/b".
inline std::string_view ParentOf(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) return {};
  return path.substr(0, slash == 0 ? 1 : slash);
}

// The last part of `path`, ended by the path's own NUL.
inline const char* NameOf(const std::string& path) { return path.c_str() + path.rfind('/') + 1; }

}  // namespace platform::dos

// SPDX-License-Identifier: MIT
// Members' names between the archive and DOS: stored paths are UTF-8 with '/' between
// folders; DOS paths are CP437 with '\'. Listings show each member by an 8.3 name unique
// within the archive, a long or repeated name by an alias NAME~N.EXT.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/name_set.h"
#include "platform/dos/names.h"

namespace platform::programs {

// CP437 path components to the stored form.
std::vector<std::string> StoredComponents(const std::vector<std::string>& cp437_components);

// A stored path as DOS names under the current directory.
struct SafePath {
  std::vector<std::string> components;
  std::vector<std::string> host;  // the same as stored, byte for byte (the host's names)
  bool rooted = false;            // a leading '\', '/' or drive letter was removed
};

// The stored path's components as DOS names, or nothing when the path is not safe to
// extract under the current directory: climbing with "..", naming a device, or holding
// wildcards or control characters. A leading '\', '/' or drive letter is taken away (the
// member goes under the current directory). Stored bytes that are not UTF-8 are taken as CP437.
// With `host_name_last` the last component may hold what only a host name can (see
// DosHoldsName); it still may not climb, name a device or hold NUL. With `host_folders` so may
// the folders before it (a Unix header's, made by their host names or under aliases of their
// own), and a leading "a:" is a drive letter only before a separator or alone. A path that ends
// with `own_name` (MemberInfo::OwnName) has that for its last component, whole, '\' and all.
std::optional<SafePath> SafeDosComponents(std::string_view stored_path, bool host_name_last = false,
                                          std::string_view own_name = {},
                                          bool host_folders = false);

// Whether a DOS path can hold this name, so that DOS can make the file again: no character
// DOS keeps for paths, wildcards or devices, no device's name, no control character, no
// trailing dot or blank.
bool DosHoldsName(std::string_view cp437_name);
// The same for a host or stored name: it is UTF-8 with a CP437 code for every character (else a
// DOS path would give it back with other characters or bytes).
bool DosHoldsHostName(std::string_view name);

// "DATA\SUB\FILE.TXT" for display: the stored path in CP437 with '\'.
std::string DisplayPath(std::string_view stored_path);

// Hands out each member's 8.3 display name in archive order.
class ShortNames {
 public:
  std::string Next(std::string_view cp437_name);

 private:
  NameSet used_;
  dos::AliasNumbers aliases_;
};

// The last component of a stored path, in CP437; `own_name` as SafeDosComponents takes it.
std::string StoredFileName(std::string_view stored_path, std::string_view own_name = {});

}  // namespace platform::programs

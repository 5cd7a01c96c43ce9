// SPDX-License-Identifier: MIT
#include "platform/programs/archiver/member_names.h"

#include <algorithm>
#include <cctype>

#include "platform/core/cp437.h"
#include "platform/core/text.h"
#include "platform/dos/names.h"

namespace platform::programs {

namespace {

// UTF-8 names with a '_' for each character CP437 lacks, as DOS lists such host files; other
// bytes are DOS's own code page.
std::string ToCp437(std::string_view stored) {
  if (cp437::IsAscii(stored)) return std::string(stored);
  const auto decoded = cp437::DecodeUtf8(stored);
  if (!decoded) return std::string(stored);
  std::string out;
  for (const char32_t c : *decoded) {
    const auto code = cp437::FromUnicode(c);
    out += code ? static_cast<char>(*code) : '_';
  }
  return out;
}

std::vector<std::string> Split(std::string_view path) {
  std::vector<std::string> parts;
  std::string part;
  for (char c : path) {
    if (c == '/' || c == '\\') {
      parts.push_back(part);
      part.clear();
    } else {
      part += c;
    }
  }
  parts.push_back(part);
  return parts;
}

// A host name may be a device's ("aux.c"): it is made by that name, never opened as the device.
bool SafeComponent(const std::string& part, bool host_name) {
  if (part == ".." || (!host_name && dos::NamesADevice(part))) return false;
  for (unsigned char c : part) {
    if (c == 0 || (!host_name && (c == ':' || c == '*' || c == '?'))) return false;
  }
  return true;
}

std::vector<std::string> SplitStored(std::string_view path) {
  std::vector<std::string> parts = Split(path);
  while (parts.size() > 1 && parts.back().empty()) parts.pop_back();
  return parts;
}

// Takes away a drive letter and leading separators; true when there was any. Among host names
// "a:b" is a name: a drive letter is one only before a separator or alone.
bool StripRoot(std::string& text, bool host_names) {
  std::size_t cut = 0;
  if (text.size() >= 2 && text[1] == ':' && std::isalpha(static_cast<unsigned char>(text[0])) &&
      (!host_names || text.size() == 2 || text[2] == '/' || text[2] == '\\'))
    cut = 2;
  while (cut < text.size() && (text[cut] == '/' || text[cut] == '\\')) ++cut;
  text.erase(0, cut);
  return cut != 0;
}

// The path's components, `own_name` whole at its end where the path ends with it. With `rooted`,
// a root is taken away before them, and said there.
std::vector<std::string> Components(std::string_view path, std::string_view own_name,
                                    bool* rooted = nullptr, bool host_names = false) {
  const bool whole = !own_name.empty() && path.ends_with(own_name);
  std::string folders(path.substr(0, path.size() - (whole ? own_name.size() : 0)));
  if (rooted) *rooted = StripRoot(folders, host_names);
  if (!whole) return SplitStored(folders);
  std::vector<std::string> parts = folders.empty() ? std::vector<std::string>{} : Split(folders);
  if (!parts.empty() && parts.back().empty()) parts.pop_back();
  parts.emplace_back(own_name);
  return parts;
}

// The same of the path in CP437: the whole path is converted, as whether it is UTF-8 is a matter
// of all its bytes, and its own name with it.
std::vector<std::string> Cp437Components(std::string_view path, std::string_view own_name,
                                         bool* rooted = nullptr, bool host_names = false) {
  const std::string text = ToCp437(path);
  return Components(text, text == path ? std::string(own_name) : ToCp437(own_name), rooted,
                    host_names);
}

}  // namespace

std::vector<std::string> StoredComponents(const std::vector<std::string>& cp437_components) {
  std::vector<std::string> stored;
  for (const std::string& part : cp437_components) stored.push_back(cp437::ToUtf8(part));
  return stored;
}

std::optional<SafePath> SafeDosComponents(std::string_view stored_path, bool host_name_last,
                                          std::string_view own_name, bool host_folders) {
  SafePath safe;
  bool rooted = false;
  std::vector<std::string> parts =
      Cp437Components(stored_path, own_name, &safe.rooted, host_folders);
  std::vector<std::string> host = Components(stored_path, own_name, &rooted, host_folders);
  if (host.size() != parts.size()) return std::nullopt;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const bool last = i + 1 == parts.size();
    if (!SafeComponent(parts[i], last ? host_name_last : host_folders)) return std::nullopt;
    if (parts[i].empty() || parts[i] == ".") continue;
    safe.components.push_back(std::move(parts[i]));
    safe.host.push_back(std::move(host[i]));
  }
  if (safe.components.empty()) return std::nullopt;
  return safe;
}

std::string DisplayPath(std::string_view stored_path) {
  std::string text = ToCp437(stored_path);
  for (char& c : text) {
    if (c == '/') c = '\\';
  }
  return text;
}

bool DosHoldsName(std::string_view cp437_name) {
  if (cp437_name.empty() || cp437_name.back() == '.' || cp437_name.back() == ' ' ||
      dos::NamesADevice(cp437_name))
    return false;
  for (unsigned char c : cp437_name) {
    if (c < 0x20 ||
        std::string_view(":?*\"|<>\\/").find(static_cast<char>(c)) != std::string_view::npos)
      return false;
  }
  return true;
}

bool DosHoldsHostName(std::string_view name) {
  const auto cp437_name = cp437::FromUtf8(name);
  return cp437_name && DosHoldsName(*cp437_name);
}

std::string StoredFileName(std::string_view stored_path, std::string_view own_name) {
  return Cp437Components(stored_path, own_name).back();
}

std::string ShortNames::Next(std::string_view cp437_name) {
  std::string name = dos::UpperCase(cp437_name);
  if (dos::IsFileShortName(cp437_name) && used_.Insert(name)) return name;
  return aliases_.Next(dos::AliasBase(cp437_name),
                       [this](std::string_view alias) { return !used_.Insert(alias); });
}

}  // namespace platform::programs

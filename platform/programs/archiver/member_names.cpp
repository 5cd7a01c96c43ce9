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

// Takes away a drive letter and leading separators; true when there was any.
bool StripRoot(std::string& text) {
  std::size_t cut = 0;
  if (text.size() >= 2 && text[1] == ':' && std::isalpha(static_cast<unsigned char>(text[0])))
    cut = 2;
  while (cut < text.size() && (text[cut] == '/' || text[cut] == '\\')) ++cut;
  text.erase(0, cut);
  return cut != 0;
}

}  // namespace

std::vector<std::string> StoredComponents(const std::vector<std::string>& cp437_components) {
  std::vector<std::string> stored;
  for (const std::string& part : cp437_components) stored.push_back(cp437::ToUtf8(part));
  return stored;
}

std::optional<SafePath> SafeDosComponents(std::string_view stored_path, bool host_name_last) {
  std::string text = ToCp437(stored_path);
  SafePath safe;
  safe.rooted = StripRoot(text);
  std::vector<std::string> parts = SplitStored(text);
  for (std::string& part : parts) {
    if (!SafeComponent(part, host_name_last && &part == &parts.back())) return std::nullopt;
    if (part.empty() || part == ".") continue;
    safe.components.push_back(std::move(part));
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

// The last component of a path, trailing separators aside.
std::string_view LastComponent(std::string_view path) {
  const std::size_t end = path.find_last_not_of("/\\");
  if (end == std::string_view::npos) return {};
  path = path.substr(0, end + 1);
  const std::size_t cut = path.find_last_of("/\\");
  return cut == std::string_view::npos ? path : path.substr(cut + 1);
}

std::string StoredFileName(std::string_view stored_path) {
  // The whole path is converted: whether it is UTF-8 is a matter of all its bytes.
  return std::string(LastComponent(ToCp437(stored_path)));
}

std::string StoredHostName(std::string_view stored_path) {
  return std::string(LastComponent(stored_path));
}

std::string ShortNames::Next(std::string_view cp437_name) {
  std::string name = dos::UpperCase(cp437_name);
  if (dos::IsFileShortName(cp437_name) && used_.Insert(name)) return name;
  return aliases_.Next(dos::AliasBase(cp437_name),
                       [this](std::string_view alias) { return !used_.Insert(alias); });
}

}  // namespace platform::programs

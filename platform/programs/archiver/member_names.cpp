#include "platform/programs/archiver/member_names.h"

#include "platform/core/cp437.h"
#include "platform/dos/names.h"

namespace platform::programs {

namespace {

std::string ToCp437(std::string_view stored) {
  if (auto text = cp437::FromUtf8(stored)) return *text;
  return std::string(stored);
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

bool SafeComponent(const std::string& part) {
  if (part == "..") return false;
  for (unsigned char c : part) {
    if (c < 0x20 || c == ':' || c == '*' || c == '?') return false;
  }
  return true;
}

}  // namespace

std::vector<std::string> StoredComponents(const std::vector<std::string>& cp437_components) {
  std::vector<std::string> stored;
  for (const std::string& part : cp437_components) stored.push_back(cp437::ToUtf8(part));
  return stored;
}

std::optional<std::vector<std::string>> SafeDosComponents(std::string_view stored_path) {
  const std::string text = ToCp437(stored_path);
  if (text.empty() || text[0] == '/' || text[0] == '\\') return std::nullopt;
  std::vector<std::string> components;
  for (std::string& part : Split(text)) {
    if (!SafeComponent(part)) return std::nullopt;
    if (part.empty() || part == ".") continue;
    components.push_back(std::move(part));
  }
  if (components.empty()) return std::nullopt;
  return components;
}

std::string DisplayPath(std::string_view stored_path) {
  std::string text = ToCp437(stored_path);
  for (char& c : text) {
    if (c == '/') c = '\\';
  }
  return text;
}

std::string StoredFileName(std::string_view stored_path) {
  std::vector<std::string> parts = Split(ToCp437(stored_path));
  while (parts.size() > 1 && parts.back().empty()) parts.pop_back();
  return parts.back();
}

std::string ShortNames::Next(std::string_view cp437_name) {
  std::string name = dos::UpperCase(cp437_name);
  if (dos::IsShortName(cp437_name) && used_.insert(name).second) return name;
  const dos::AliasParts parts = dos::AliasBase(cp437_name);
  for (int number = 1;; ++number) {
    std::string alias = dos::MakeAlias(parts, number);
    if (used_.insert(alias).second) return alias;
  }
}

}  // namespace platform::programs

// The process environment as the machine's settings read it.
#pragma once

#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

namespace app {

inline std::optional<std::string> HostEnvironment(std::string_view name) {
  const char* value = std::getenv(std::string(name).c_str());
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

}  // namespace app

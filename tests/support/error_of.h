// SPDX-License-Identifier: MIT
// The code of the error a call throws, for tests that compare it with the one expected:
// ErrorOf<DosError>(...) gives a DOS error code, ErrorOf<fat::FatError>(...) an Errc. A call
// that throws nothing gives nothing, which equals no code; any other exception passes through.
#pragma once

#include <functional>
#include <optional>
#include <utility>

namespace platform::testing {

template <typename Error>
auto ErrorOf(const std::function<void()>& call)
    -> std::optional<decltype(std::declval<const Error&>().code())> {
  try {
    call();
  } catch (const Error& error) {
    return error.code();
  }
  return std::nullopt;
}

}  // namespace platform::testing

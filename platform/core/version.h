// SPDX-License-Identifier: MIT
// The version of the QUELM programs, from the project's one version number and, in a git
// checkout, the commit the programs were built from.
#pragma once

#include <string_view>

namespace platform {

std::string_view QuelmVersion();

}  // namespace platform

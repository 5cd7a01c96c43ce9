# SPDX-License-Identifier: MIT
# Writes OUT, the definition of the programs' version: the project's version and, where the source
# tree is a git checkout, its description (the commit, and "-dirty" for uncommitted changes).
# Run at every build; the file is rewritten only when the text changes, so nothing rebuilds
# needlessly.
set(text "${VERSION}")
find_package(Git QUIET)
if(GIT_FOUND AND EXISTS "${SOURCE_DIR}/.git")
  execute_process(
    COMMAND "${GIT_EXECUTABLE}" -C "${SOURCE_DIR}" describe --always --dirty --abbrev=10
    OUTPUT_VARIABLE described OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE failed)
  if(NOT failed AND described)
    set(text "${VERSION} (git ${described})")
  endif()
endif()
set(source "// Written by the build from the project's version; not kept in the source tree.
#include \"platform/core/version.h\"

namespace platform {

std::string_view QuelmVersion() { return \"${text}\"; }

}  // namespace platform
")
if(EXISTS "${OUT}")
  file(READ "${OUT}" old)
endif()
if(NOT old STREQUAL source)
  file(WRITE "${OUT}" "${source}")
endif()

#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Configures and builds QUELM into build/: everything, tests and benchmarks too, or with --run only
# the program and its tools (quelm, quelm-replay, quelm-dos, quelm-drive). A build/ that --run
# configures first has no tests; a later build without --run adds them.
# QUELM_WERROR=ON makes every compiler warning an error.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs="${JOBS:-$(nproc)}"
options=(-DCMAKE_BUILD_TYPE=RelWithDebInfo)
[ -n "${QUELM_WERROR:-}" ] && options+=(-DQUELM_WERROR="$QUELM_WERROR")
if [ "${1:-}" = "--run" ]; then
  [ -f build/CMakeCache.txt ] || options+=(-DQUELM_BUILD_TESTS=OFF)
  cmake -S . -B build "${options[@]}" >/dev/null
  cmake --build build -j "$jobs" --target quelm quelm-replay quelm-dos quelm-drive
else
  cmake -S . -B build "${options[@]}" -DQUELM_BUILD_TESTS=ON >/dev/null
  cmake --build build -j "$jobs"
fi

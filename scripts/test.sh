#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs what is missing, builds everything with warnings as errors under two compilers, and
# runs the whole test suite once. build/ takes the compiler CMake finds (CXX, else the system's
# c++); the other of gcc and clang builds the same tree into build-clang/ or build-gcc/, and
# only builds.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs="${JOBS:-$(nproc)}"
scripts/deps.sh
QUELM_WERROR=ON scripts/build.sh
if grep -qs 'CMAKE_CXX_COMPILER_ID "Clang"' build/CMakeFiles/*/CMakeCXXCompiler.cmake; then
  other=g++ folder=build-gcc
else
  other=clang++ folder=build-clang
fi
cmake -S . -B "$folder" -DCMAKE_CXX_COMPILER="$other" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DQUELM_BUILD_TESTS=ON -DQUELM_WERROR=ON >/dev/null
cmake --build "$folder" -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs" --timeout 600

#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The whole test suite on a checked build: with no argument under the address and
# undefined-behaviour sanitizers (into build-address-undefined/), with "thread" under the
# thread sanitizer (into build-thread/). Any report fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."
sanitize="${1:-address,undefined}"
case "$sanitize" in
  address,undefined | thread) ;;
  *) echo "usage: scripts/check.sh [thread]" >&2; exit 2 ;;
esac
dir="build-${sanitize//,/-}"
jobs="${JOBS:-$(nproc)}"
scripts/deps.sh
cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUELM_SANITIZE="$sanitize" >/dev/null
cmake --build "$dir" -j "$jobs"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$PWD/scripts/tsan.supp"
ctest --test-dir "$dir" --output-on-failure -j "$jobs" --timeout 900

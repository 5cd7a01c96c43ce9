#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Checks that every tracked .cpp and .h file is formatted as the project's .clang-format says
# (clang-format 14: other versions format some lines differently). Prints the lines that differ
# and fails when a file does; exits 77 (skipped) with the reason where clang-format 14 is missing.
set -euo pipefail
cd "$(dirname "$0")/.."
format=""
for candidate in clang-format-14 clang-format; do
  if command -v "$candidate" >/dev/null && "$candidate" --version | grep -q 'version 14\.'; then
    format=$candidate
    break
  fi
done
if [ -z "$format" ]; then
  echo "skipped: clang-format 14 not found (scripts/deps.sh installs clang-format-14)"
  exit 77
fi
git ls-files -z '*.cpp' '*.h' | xargs -0 "$format" --dry-run --Werror --style=file

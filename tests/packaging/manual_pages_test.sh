#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Each manual page renders with man without a warning, and has the sections a user looks for.
# Usage: manual_pages_test.sh PAGE.1...
set -u
command -v man >/dev/null || { echo "SKIP: man is not installed"; exit 77; }
failures=0
for page in "$@"; do
  [ -f "$page" ] || { echo "FAIL: $page was not built"; failures=$((failures + 1)); continue; }
  warnings=$(MANWIDTH=80 LC_ALL=C.UTF-8 man --warnings -l "$page" 2>&1 >/dev/null)
  if [ -n "$warnings" ]; then
    echo "FAIL: $page: $warnings"
    failures=$((failures + 1))
  fi
  text=$(MANWIDTH=80 LC_ALL=C.UTF-8 man -l "$page" 2>/dev/null)
  for section in NAME SYNOPSIS DESCRIPTION ENVIRONMENT FILES "EXIT STATUS" EXAMPLE; do
    grep -q "^$section" <<<"$text" || { echo "FAIL: $page has no $section"; failures=$((failures + 1)); }
  done
done
[ "$failures" -eq 0 ] && echo "$# manual pages render cleanly"
exit $((failures > 0))

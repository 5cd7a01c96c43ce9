#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Each manual page renders with man without a warning, shows no markup left unrendered, and has
# the sections a user looks for.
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
  # Markdown that go-md2man took otherwise than meant: an underscore of emphasis left standing,
  # or a variable's name whose underscores it ate (QUELMHOME for QUELM_HOME).
  leftover=$(grep -oE "(^|[ (:])_[^ _]+|QUELM(HOME|DRIVE|DISKETTES|CLOCK|SPEAKER)|XDGDATA" <<<"$text")
  if [ -n "$leftover" ]; then
    echo "FAIL: $page shows markup: $leftover"
    failures=$((failures + 1))
  fi
  for section in NAME SYNOPSIS DESCRIPTION ENVIRONMENT FILES "EXIT STATUS" EXAMPLE; do
    grep -q "^$section" <<<"$text" || { echo "FAIL: $page has no $section"; failures=$((failures + 1)); }
  done
done
[ "$failures" -eq 0 ] && echo "$# manual pages render cleanly"
exit $((failures > 0))

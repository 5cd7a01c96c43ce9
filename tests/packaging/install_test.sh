#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# cmake --install puts the programs, their manual pages and the documentation under the usual
# prefixes, and the installed programs run on a fresh machine folder.
# Usage: install_test.sh BUILD_DIR
set -u
build=$1
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

cmake --install "$build" --prefix "$root/usr" >"$root/install.log" 2>&1 || {
  cat "$root/install.log"
  exit 1
}
for program in quelm quelm-dos quelm-drive quelm-replay; do
  [ -x "$root/usr/bin/$program" ] || fail "bin/$program is not installed"
  if command -v go-md2man >/dev/null; then
    [ -f "$root/usr/share/man/man1/$program.1.gz" ] || fail "man1/$program.1.gz is not installed"
  fi
done
for doc in README.md copyright changelog.gz; do
  [ -f "$root/usr/share/doc/quelm/$doc" ] || fail "share/doc/quelm/$doc is not installed"
done

# A file on C:, since dir of an empty drive says "File not found" and exits 1.
mkdir -p "$root/machine/C" && echo hello >"$root/machine/C/hello.txt"
listing=$(QUELM_HOME="$root/machine" "$root/usr/bin/quelm-dos" /C dir 2>&1)
status=$?
[ "$status" -eq 0 ] || fail "the installed quelm-dos /C dir: status $status: $listing"
grep -q 'HELLO    TXT' <<<"$listing" || fail "the installed quelm-dos listed: $listing"

[ "$failures" -eq 0 ] && echo "installed under $root/usr and ran"
exit $((failures > 0))

#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Every program answers --help on standard output with status 0, --version with the project's
# version, and refuses a wrong argument on standard error with a hint and status 2.
# Usage: command_line_test.sh VERSION PROGRAM...
set -u
version=$1
shift
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export QUELM_HOME=$home

run() {  # run PROGRAM ARGS...: sets out, err, status
  out=$("$@" 2>"$home/err" </dev/null)
  status=$?
  err=$(cat "$home/err")
}

for program in "$@"; do
  name=$(basename "$program")
  run "$program" --help
  [ "$status" -eq 0 ] || fail "$name --help: status $status"
  [ -z "$err" ] || fail "$name --help wrote to standard error: $err"
  grep -q "^Usage: $name " <<<"$out" || fail "$name --help: no usage line"
  grep -q "QUELM_HOME" <<<"$out" || fail "$name --help: the variables are not named"
  grep -q "$name(1)" <<<"$out" || fail "$name --help: does not point at the manual"

  run "$program" --version
  [ "$status" -eq 0 ] || fail "$name --version: status $status"
  [[ "$out" == "$name (QUELM) $version"* ]] || fail "$name --version printed: $out"

  run "$program" --no-such-option
  [ "$status" -eq 2 ] || fail "$name --no-such-option: status $status"
  [ -z "$out" ] || fail "$name --no-such-option wrote to standard output: $out"
  grep -q "Try '$name --help'" <<<"$err" || fail "$name --no-such-option gave no hint: $err"
done
# Nothing of the machine is made for an answer about the program itself.
[ -z "$(ls -A "$home" | grep -v '^err$')" ] || fail "a machine was set up in $home"

[ "$failures" -eq 0 ] && echo "command line conventions hold for $# programs"
exit $((failures > 0))

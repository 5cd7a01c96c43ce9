# SPDX-License-Identifier: MIT
# Shared by the tests that run a program in an 80 x 25 tmux pane: a private tmux server with no
# user configuration, clean-up on exit, and checks on the pane's rows. Source it after setting
# SOCKET; a script may define fail_details to print more when a check fails.
command -v tmux >/dev/null || { echo "tmux is not installed"; exit 77; }

WORK=$(mktemp -d)
tm() { tmux -L "$SOCKET" -f /dev/null "$@"; }
cleanup() {
  tm kill-server 2>/dev/null
  rm -f "${TMUX_TMPDIR:-/tmp}/tmux-$(id -u)/$SOCKET"
  rm -rf "$WORK"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*"
  echo "--- pane:"; tm capture-pane -p -t t 2>/dev/null
  declare -F fail_details >/dev/null && fail_details
  exit 1
}

# Retries a check every 50 ms, up to 10 s.
wait_for() {
  local what=$1; shift
  for _ in $(seq 200); do
    "$@" && return 0
    sleep 0.05
  done
  fail "$what"
}

row() { tm capture-pane -p -t t | sed -n "${1}p"; }
row_escapes() { tm capture-pane -e -p -t t | sed -n "${1}p"; }
row_is() { [[ "$(row "$1")" == "$2" ]]; }
row_has() { [[ "$(row "$1")" == *"$2"* ]]; }
pane_has() { [[ "$(tm capture-pane -p -J -t t)" == *"$1"* ]]; }
pane_lacks() { ! pane_has "$1"; }
pane() { tm display -p -t t "$1"; }

# The program started in the pane by a command that saved `stty -g` in $WORK/before, printed
# BEFORE-MARK, and after the program echoed EXIT=<status> and saved `stty -g` in $WORK/after:
# checks the status and that the terminal is back as it was.
expect_restored() {
  wait_for "the program ended with $1" pane_has "EXIT=$1"
  row_has 1 BEFORE-MARK || fail "shell screen not back"
  [[ $(pane '#{alternate_on}') == 0 ]] || fail "still on the alternate screen"
  [[ $(pane '#{cursor_flag}') == 1 ]] || fail "cursor left hidden"
  wait_for "stty saved" test -s "$WORK/after"
  cmp -s "$WORK/before" "$WORK/after" || fail "terminal modes not restored"
}

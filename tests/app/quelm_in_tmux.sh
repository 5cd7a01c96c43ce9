#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs quelm in an 80 x 25 tmux pane on a machine in a temporary folder: the splash comes up,
# F1 shows help, F12 the diskette panel (N there makes a diskette), Esc leaves with status 0, a
# stop leaves with 2 and its words, SIGHUP and SIGTERM with 128 + the signal, and the terminal is
# restored every time. In a taller pane the machine's line stands under the screen; NO_COLOR
# takes the colours away, and a terminal that cannot move its cursor is refused. Arguments:
# quelm, quelm-drive.
set -uo pipefail

QUELM=$(realpath "$1")
QUELM_DRIVE=$(realpath "$2")

SOCKET="quelm-app-test-$$"
QUELM_ENV=""
source "$(dirname "${BASH_SOURCE[0]}")/../support/tmux_pane.sh"

start_quelm() {
  rm -f "$WORK/after"
  tm respawn-pane -k -t t "cd '$WORK'; stty -g > before; printf 'BEFORE-MARK\n';
    QUELM_HOME='$WORK/home' LANG=C.UTF-8 TERM=tmux-256color $QUELM_ENV '$QUELM' 2> '$WORK/stderr';
    echo EXIT=\$?; cat '$WORK/stderr'; stty -g > after; exec sleep 60"
}

tm new-session -d -x 80 -y 25 -s t "sleep 60"
tm set -g status off
tm set -g escape-time 0

start_quelm
wait_for "main menu" row_has 11 "Backup Files"
row_has 7 "┌[ Daily Floppy Backup ]─" || fail "splash window title"
row_has 21 "│ Floppy is a:  │" || fail "status box"
[[ -f "$WORK/home/C/quelmarc.dat" ]] || fail "no control file"

tm send-keys -t t F1
wait_for "help page" pane_has "Quelm is designed to be used as a daily backup for"
row_has 21 "[ Press any key to return ]" || fail "help hint"
tm send-keys -t t x
wait_for "back from help" pane_lacks "Quelm is designed"
wait_for "main menu again" row_has 11 "Backup Files"

# F12 opens the machine's diskette panel over the program's screen: Enter puts a diskette in
# drive A:, Esc closes the panel and the menu is as it was.
tm send-keys -t t F12
wait_for "the diskette panel" pane_has "in the drive: (none)"
tm send-keys -t t Enter
wait_for "a diskette inserted" pane_lacks "in the drive: (none)"
[[ -s "$WORK/home/A/inserted" ]] || fail "the panel put no diskette in drive A:"
# N makes a new blank diskette there: its label typed, its kind chosen by number (7: 1.44M).
tm send-keys -t t n EXTRA Enter 7
wait_for "a new diskette from the panel" pane_has "New diskette EXTRA (1.44M) in the box"
[[ -f "$WORK/home/A/EXTRA.img" ]] || fail "the panel made no EXTRA.img"
tm send-keys -t t Escape
wait_for "the panel closed" pane_lacks "Diskettes"
row_has 11 "Backup Files" || fail "the menu under the panel"
pane_lacks "F12: diskettes" || fail "the machine's line on a terminal of 25 rows"

tm send-keys -t t Escape
expect_restored 0

# With a row to spare under the screen, the machine's line stands there: the diskette in drive
# A: as F12 and quelm-drive from another terminal swap it, and the key that opens the panel.
tm resize-window -t t -x 80 -y 27
drive() { QUELM_HOME="$WORK/home" "$QUELM_DRIVE" "$@" >/dev/null || fail "quelm-drive $*"; }
drive insert TUESDAY
start_quelm
wait_for "main menu in 80 x 27" row_has 12 "Backup Files"
wait_for "the machine's line" row_has 27 " A: TUESDAY"
row_has 27 "F12: diskettes" || fail "the panel's key on the machine's line"
drive eject
wait_for "an eject from outside shown" row_has 27 " A: no diskette"
tm send-keys -t t F12
wait_for "the diskette panel in 80 x 27" pane_has "in the drive: (none)"
tm send-keys -t t Down Enter
wait_for "the panel's insert shown" row_has 27 " A: TUESDAY"
tm send-keys -t t Escape
wait_for "the panel closed in 80 x 27" pane_lacks "Diskettes"
row_has 12 "Backup Files" || fail "the menu under the panel in 80 x 27"
tm send-keys -t t Escape
expect_restored 0
tm resize-window -t t -x 80 -y 25

# NO_COLOR: no colour at all; the light bar in reverse video, bright white in bold.
QUELM_ENV="NO_COLOR=1"
start_quelm
wait_for "main menu without colour" row_has 11 "Backup Files"
escapes=$(tm capture-pane -e -p -t t)
esc=$'\e'
colour="$esc\[([0-9]*;)*(3[0-8]|4[0-8]|9[0-7]|10[0-7])(;[0-9]*)*m"
reverse="(\[|;)7m[^$esc]*Backup Files"
[[ "$escapes" =~ $colour ]] && fail "a colour with NO_COLOR: ${BASH_REMATCH[0]}"
[[ "$(row_escapes 11)" =~ $reverse ]] || fail "the light bar not in reverse video"
[[ "$escapes" == *"[1m"* ]] || fail "nothing in bold"
tm send-keys -t t Escape
expect_restored 0
QUELM_ENV=""

# A terminal that cannot move its cursor is refused before it is touched.
QUELM_ENV="TERM=dumb"
start_quelm
expect_restored 2
pane_has "quelm: this terminal (TERM=dumb) cannot move its cursor" || fail "the dumb terminal's words"
QUELM_ENV=""

# A hang-up (the terminal closed) and SIGTERM end the program with 128 + the signal, the
# terminal put back as it was.
# A process that a signal ends leaves at once, its threads not joined: under the thread
# sanitizer that is no fault to report.
[[ -n "${TSAN_OPTIONS:-}" ]] && QUELM_ENV="TSAN_OPTIONS='$TSAN_OPTIONS:report_thread_leaks=0'"
for signal in HUP TERM; do
  start_quelm
  wait_for "main menu before SIG$signal" row_has 11 "Backup Files"
  quelm_pid=$(pgrep -P "$(pane '#{pane_pid}')" -x quelm)
  [[ -n "$quelm_pid" ]] || fail "no quelm process under the pane's shell"
  kill -s "$signal" "$quelm_pid"
  [[ $signal == HUP ]] && expect_restored 129 || expect_restored 143
done

# A control file that ends too soon: the stop shows its numbers, waits for Enter, and names
# the error on the standard error after the terminal is back.
printf 'a:\r\n' > "$WORK/home/C/quelmarc.dat"
start_quelm
wait_for "the stop's numbers" row_has 1 " 62"
tm send-keys -t t Enter
expect_restored 2
pane_has "quelm: run-time error 62, Input past end of file" || fail "stop's words"
echo "quelm in tmux: ok"

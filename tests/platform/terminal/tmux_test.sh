#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs terminal_probe in an 80 x 25 tmux pane and checks what it draws, the keys it decodes,
# resizing, the F12 panel, and that the terminal is restored however the probe ends.
set -uo pipefail

PROBE=$(realpath "$1")

SOCKET="quelm-terminal-test-$$"
source "$(dirname "${BASH_SOURCE[0]}")/../../support/tmux_pane.sh"
fail_details() { echo "--- key log:"; cat "$WORK/log" 2>/dev/null; }

# The key log since the last mark.
mark() { MARK=$(wc -l < "$WORK/log"); }
logged() { [[ "$(tail -n +$((MARK + 1)) "$WORK/log")" == "$1" ]]; }

# start_probe [LOCALE TERM]
start_probe() {
  rm -f "$WORK/log" "$WORK/after"
  tm respawn-pane -k -t t "cd '$WORK'; stty -g > before; printf 'BEFORE-MARK\n';
    LC_ALL= LC_CTYPE= LANG=${1:-C.UTF-8} TERM=${2:-tmux-256color} '$PROBE' '$WORK/log';
    echo EXIT=\$?; stty -g > after; exec sleep 60"
  wait_for "probe drew its screen" row_has 1 HELLO
}

tm new-session -d -x 80 -y 25 -s t "sleep 60"
tm set -g status off
tm set -g escape-time 0

# Cells: glyphs, colours, positions, the bottom-right cell, the cursor.
start_probe
row_is 1 "HELLO" || fail "row 1"
row_is 2 "┌─┐░·" || fail "glyphs of row 2"
row_is 3 "BLINK" || fail "row 3"
row_is 4 "GREY" || fail "row 4"
[[ "$(row 25)" == "$(printf '%79sZ' '')" ]] || fail "bottom-right cell"
[[ "$(row_escapes 1)" =~ \[97m.*\[44m.*HELLO|\[44m.*\[97m.*HELLO|\[97\;44m.*HELLO ]] || fail "bright white on blue"
[[ "$(row_escapes 3)" =~ \[5m.*BLINK|\[5\; ]] || fail "blink"
[[ "$(row_escapes 3)" =~ 31.*47|47.*31 ]] || fail "red on white"
[[ "$(row_escapes 4)" == *"[90m"* ]] || fail "dark grey"
[[ "$(row_escapes 6)" =~ 30.*47.*BAR|47.*30.*BAR ]] || fail "black on white"
[[ $(pane '#{alternate_on}') == 1 ]] || fail "not on the alternate screen"
[[ $(pane '#{cursor_flag} #{cursor_x},#{cursor_y}') == "1 9,19" ]] || fail "cursor place"

# Keys: named keys, then a lone Esc, then garbage that must not arrive.
mark
tm send-keys -t t F1 F10 Up Down Left Right Home End IC DC PPage NPage Enter Tab BSpace C-h Space a
wait_for "named keys" logged "$(printf '%s\n' F1 F10 Up Down Left Right Home End Ins Del PgUp PgDn Enter Tab Backspace Backspace Space a)"
mark
tm send-keys -t t Escape
sleep 0.2
tm send-keys -t t -l $'\e[99~\e[1;2;3;4;5x\eOZ'
tm send-keys -t t z
wait_for "lone Esc, garbage dropped" logged "$(printf 'Esc\nz')"
wait_for "key shown on row 12" row_is 12 "key: z"

# A flood of keys comes through whole and in order.
FLOOD=$(for i in $(seq 20); do printf 0123456789; done)
mark
tm send-keys -t t -l "$FLOOD"
wait_for "flood of 200 keys" logged "$(echo "$FLOOD" | fold -w1)"

# F12 opens the machine's panel; its keys never reach the program.
mark
tm send-keys -t t F12
wait_for "panel shown" row_has 5 PANEL
tm send-keys -t t k
wait_for "panel closed" eval '! row_has 5 PANEL'
mark
tm send-keys -t t m
wait_for "key after the panel" logged m

# Resizing: centred in a larger pane, a notice in a smaller one, back again.
tm resize-window -t t -x 100 -y 31
wait_for "centred in 100 x 31" row_is 4 "          HELLO"
tm resize-window -t t -x 60 -y 20
wait_for "notice in 60 x 20" row_has 1 "QUELM needs a terminal of at least 80 x 25"
tm resize-window -t t -x 80 -y 25
wait_for "redrawn at 80 x 25" row_is 1 HELLO

tm send-keys -t t q
expect_restored 0

# Signals and an uncaught exception restore the terminal too.
start_probe
tm send-keys -t t C-c
expect_restored 130

start_probe
kill -TERM "$(head -n 1 "$WORK/log" | cut -d' ' -f2)"
expect_restored 143

start_probe
tm send-keys -t t x
expect_restored 134

# Without UTF-8: ASCII stand-ins. With 8 colours: bright as bold.
start_probe C xterm
row_is 2 "+-+:." || fail "ASCII stand-ins"
[[ "$(row_escapes 1)" =~ \[1m.*HELLO|\[1\; ]] || fail "bold for bright on 8 colours"
[[ "$(row_escapes 1)" != *"[97m"* ]] || fail "bright colour on an 8-colour terminal"
tm send-keys -t t q
expect_restored 0

# Without colour: black on white shows reversed.
start_probe C vt100
row_is 6 "BAR" || fail "monochrome row 6"
[[ "$(row_escapes 6)" =~ \[7m.*BAR|\;7m.*BAR ]] || fail "reverse video for black on white"
[[ "$(row_escapes 3)" =~ \[5m.*BLINK ]] || fail "blink without colour"
tm send-keys -t t q
wait_for "monochrome probe ended" pane_has "EXIT=0"

echo "PASS"

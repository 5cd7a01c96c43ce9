#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs quelm in an 80 x 25 tmux pane with each speaker setting: on a host without sound (no
# sound server, no ALSA device, whatever this host has) it runs and ends as ever and says
# nothing about sound; wav:FILE takes the tones in host time; a bad value stops before the
# screen is taken, naming the variable; bell rings the terminal's bell for each tone.
set -uo pipefail

QUELM=$(realpath "$1")

SOCKET="quelm-speaker-test-$$"
source "$(dirname "${BASH_SOURCE[0]}")/../support/tmux_pane.sh"
fail_details() { echo "--- stderr:"; cat "$WORK/stderr" 2>/dev/null; }

printf '# no devices\n' > "$WORK/alsa.conf"

# start_quelm SPEAKER
start_quelm() {
  rm -f "$WORK/after"
  tm respawn-pane -k -t t "cd '$WORK'; stty -g > before; printf 'BEFORE-MARK\n';
    PULSE_SERVER=unix:/nonexistent-quelm-socket ALSA_CONFIG_PATH='$WORK/alsa.conf'
    QUELM_SPEAKER='$1' QUELM_HOME='$WORK/home' LANG=C.UTF-8 TERM=tmux-256color '$QUELM' 2> '$WORK/stderr';
    echo EXIT=\$?; cat '$WORK/stderr'; stty -g > after; exec sleep 60"
}

# Into Options and out again: the menu's two notes, then the bar's silence.
options_and_out() {
  wait_for "main menu" row_has 11 "Backup Files"
  tm send-keys -t t Down Down Enter
  wait_for "options menu" pane_has "Change Floppy"
  tm send-keys -t t Escape
  wait_for "main menu again" row_has 11 "Backup Files"
  tm send-keys -t t Escape
  expect_restored 0
  [[ ! -s "$WORK/stderr" ]] || fail "words on the standard error"
}

tm new-session -d -x 80 -y 25 -s t "sleep 60"
tm set -g status off
tm set -g escape-time 0

# The terminal's bell, as tmux hears it: only the bell setting rings it for a tone.
rings() { [[ -e "$WORK/rang" ]]; }
tm set-hook -g alert-bell "run-shell 'touch $WORK/rang'"
for setting in auto off bell; do
  rm -f "$WORK/rang"
  start_quelm "$setting"
  options_and_out
  if [[ $setting == bell ]]; then
    wait_for "the bell for the menu's notes" rings
  else
    ! rings || fail "the bell rang with QUELM_SPEAKER=$setting"
  fi
done

start_quelm "wav:$WORK/tones.wav"
options_and_out
[[ -s "$WORK/tones.wav" ]] || fail "no WAV file"
# 44-byte header, then 16-bit samples: the menu's notes made it into the file.
(( $(stat -c %s "$WORK/tones.wav") > 44 + 2 * 22050 / 10 )) || fail "WAV file without the tones"

start_quelm "loud"
expect_restored 2
pane_has "quelm: QUELM_SPEAKER: 'loud' is not auto, off, bell or wav:FILE" || fail "bad value's words"
echo "speaker in tmux: ok"

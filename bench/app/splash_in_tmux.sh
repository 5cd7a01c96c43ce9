#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# How long quelm takes in a real terminal from its start to the main menu waiting for a key, in
# an 80 x 25 tmux pane on a machine in a temporary folder, over a few starts. The splash
# explodes two windows of about 2800 cells at 64 us a cell, so about 360 ms is what to expect.
# Usage: bench/app/splash_in_tmux.sh build/quelm [STARTS]
set -uo pipefail
QUELM=$(realpath "$1")
starts=${2:-5}
SOCKET="quelm-splash-bench-$$"
source "$(dirname "${BASH_SOURCE[0]}")/../../tests/support/tmux_pane.sh"

now_ms() { date +%s%3N; }
tm new-session -d -x 80 -y 25 -s t "sleep 600"
tm set -g status off
for run in $(seq "$starts"); do
  started=$(now_ms)
  tm respawn-pane -k -t t "QUELM_HOME='$WORK/home' LANG=C.UTF-8 TERM=tmux-256color '$QUELM';
    echo ENDED-$run=\$?; exec sleep 600"
  wait_for "main menu" row_has 11 "Backup Files"
  echo "start $run: $(($(now_ms) - started)) ms to the main menu"
  tm send-keys -t t Escape
  # The menu goes before quelm has let go of the machine's lock; the next start waits for the
  # process to be gone, lock and all, or it would find the machine in use.
  wait_for "quelm ended" pane_has "ENDED-$run=0"
done

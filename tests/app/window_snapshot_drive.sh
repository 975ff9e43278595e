#!/usr/bin/env bash
# Quick save and load in the window player, inside the X server that xvfb-run started: a press,
# F5, another press, F9 (back to one box), a screenshot, a press, a screenshot, the third
# press (so that the Ctrl of Ctrl+Q finds no wait left to end), Ctrl+Q; then the player again,
# started from the snapshot: a screenshot, Ctrl+Q.
# window_player_test.cpp checks what it leaves.
#   window_snapshot_drive.sh VELMO DIR
set -u
. "$(dirname "$0")/window_drive_lib.sh"
velmo=$1
cd "$2" || exit 1

"$velmo" run --scale 1 --game-dir game --record rec.events --dump-state live.state boxes.scr \
  >out.txt 2>err.txt &
pid=$!

said() {
  grep -q -e "$1" err.txt
}

player_window game >/dev/null || give_up "no window titled game (its folder)"
press_space 1
xdotool key F5
eventually said "snapshot written to .*velmo-0001.snap" || give_up "F5 wrote no snapshot"
press_space 2
xdotool key F9
eventually said "loading the snapshot" || give_up "F9 loaded nothing"
# The recording starts again with the new run, the snapshot's input first.
eventually has_lines "started again from the snapshot velmo-0001.snap" 1 ||
  give_up "the recording did not start again"
screenshot 1
press_space 2
screenshot 2
press_space 3
xdotool key ctrl+q
keep_status

mv rec.events first.events
"$velmo" run --scale 1 --game-dir game --record rec.events --snapshot game/velmo-0001.snap \
  boxes.scr >>out.txt 2>>err.txt &
pid=$!
player_window game >/dev/null || give_up "no window titled game (its folder) from the snapshot"
screenshot 3
xdotool key ctrl+q
if ! eventually player_gone; then give_up "the player from the snapshot did not end"; fi
wait "$pid"
echo $? >>status.txt

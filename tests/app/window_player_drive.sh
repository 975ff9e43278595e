#!/usr/bin/env bash
# Plays the window player as a person would, inside the X server that xvfb-run started: waits
# for the window, presses Space three times (moving the mouse before the last), takes a
# screenshot with F12 and quits with Ctrl+Q. window_player_test.cpp checks what it leaves.
#   window_player_drive.sh VELMO DIR
set -u
. "$(dirname "$0")/window_drive_lib.sh"
velmo=$1
cd "$2" || exit 1

"$velmo" run --scale 2 --game-dir game --record rec.events --dump-state live.state \
  --dump-screen live.png boxes.scr >out.txt 2>err.txt &
pid=$!

win=$(find_window boxes.scr) || give_up "no window titled boxes.scr appeared"
xdotool getwindowgeometry "$win" >geometry.txt
xdotool windowfocus --sync "$win"
sleep 0.3

# Waits until the recording (written line by line) holds COUNT lines with TEXT: the input
# has then reached the machine at a tick, however slowly a loaded machine runs the player.
recorded() {
  for _ in $(seq 400); do
    [ "$(grep -c -e "$1" rec.events)" -ge "$2" ] && return 0
    sleep 0.025
  done
  echo "the recording never showed $2 of '$1'" >>drive.txt
  return 1
}
# A press whose release comes at a later tick than its press, as a person's does.
press() {
  xdotool keydown space
  recorded " key space down" "$1"
  xdotool keyup space
  recorded " key space up" "$1"
}
press 1
press 2
# At scale 2, window point (200, 300) is screen pixel (100, 150); the engine takes the
# pointer's place at its next statement, after the third press.
xdotool mousemove --window "$win" 200 300
recorded " mouse 100 150" 1
press 3
xdotool key F12
for _ in $(seq 100); do
  [ -e game/velmo-0001.png ] && break
  sleep 0.05
done
xdotool key ctrl+q
keep_status

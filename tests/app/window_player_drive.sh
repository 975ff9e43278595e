#!/usr/bin/env bash
# Plays the window player as a person would, inside the X server that xvfb-run started: waits
# for the window, presses Space three times (moving the mouse before the last), takes a
# screenshot with F12 and quits with Ctrl+Q. window_player_test.cpp checks what it leaves.
#   window_player_drive.sh VELMO DIR
set -u
velmo=$1
cd "$2" || exit 1
# The X libraries and GL drivers keep their allocations until the process ends.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"

"$velmo" run --scale 2 --game-dir game --record rec.events --dump-state live.state \
  --dump-screen live.png boxes.scr >out.txt 2>err.txt &
pid=$!

win=
for _ in $(seq 200); do
  win=$(xdotool search --name '^boxes\.scr$' 2>/dev/null | head -n 1)
  [ -n "$win" ] && break
  sleep 0.05
done
if [ -z "$win" ]; then
  echo "no window titled boxes.scr appeared" >drive.txt
  kill "$pid"
  wait "$pid"
  exit 1
fi
xdotool getwindowgeometry "$win" >geometry.txt
xdotool windowfocus --sync "$win"
sleep 0.3

press() {
  xdotool keydown "$1"
  sleep 0.1
  xdotool keyup "$1"
  sleep 0.15
}
press space
press space
# At scale 2, window point (200, 300) is screen pixel (100, 150); the engine takes the
# pointer's place at its next statement, after the third press.
xdotool mousemove --window "$win" 200 300
sleep 0.2
press space
press F12
for _ in $(seq 100); do
  [ -e game/velmo-0001.png ] && break
  sleep 0.05
done
xdotool key ctrl+q
wait "$pid"
echo $? >status.txt

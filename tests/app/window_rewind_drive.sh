#!/usr/bin/env bash
# Rewinding in the window player, inside the X server that xvfb-run started: two presses, then
# Backspace a step at a time until the game is back before the first press, a screenshot, three
# presses (so that the Ctrl of Ctrl+Q finds no wait left to end), Ctrl+Q.
# window_player_test.cpp checks what it leaves.
#   window_rewind_drive.sh VELMO DIR
set -u
. "$(dirname "$0")/window_drive_lib.sh"
velmo=$1
cd "$2" || exit 1

"$velmo" run --scale 1 --game-dir game --record rec.events --dump-state live.state boxes.scr \
  >out.txt 2>err.txt &
pid=$!

# The rewind point the recording starts again from, once a step back has been taken.
point() {
  grep -o "rewind point at tick [0-9]*" rec.events 2>/dev/null
}
moved_from() {
  local now
  now=$(point) && [ -n "$now" ] && [ "$now" != "$1" ]
}

# Moves the pointer a pixel at a look until the recording has a move at tick $1 or later.
ticks_past() {
  local n last
  for ((n = 0; n < looks; n++)); do
    xdotool mousemove --window "$win" $((10 + n % 100)) 10
    last=$(grep " mouse " rec.events | tail -n 1 | cut -d ' ' -f 1)
    [ -n "$last" ] && [ "$last" -ge "$1" ] && return 0
    sleep 0.05
  done
  return 1
}

win=$(player_window game) || give_up "no window titled game (its folder)"
press_space 1
press_space 2
# Two and a half seconds of ticks (60 a second) past the presses, however late they came, so
# that the first step back lands after them and a later one before them.
pressed=$(grep " key space up" rec.events | tail -n 1 | cut -d ' ' -f 1)
ticks_past $((pressed + 150)) || give_up "the clock never came to tick $((pressed + 150))"
for ((step = 0; step < 60; step++)); do
  before=$(point)
  xdotool key BackSpace
  eventually moved_from "$before" || give_up "Backspace went no step back from '$before'"
  # The recording starts again at once with the point's input first: a move of the pointer
  # recorded past the point says the run goes on from it.
  at=$(point | grep -o '[0-9]*$')
  ticks_past $((at + 1)) || give_up "the run never went on past the rewind point $at"
  grep -q " key space down" rec.events || break
done
grep -q " key space down" rec.events && give_up "Backspace never went back before the presses"
echo "$step" >steps.txt
screenshot 1
press_space 1
press_space 2
press_space 3
xdotool key ctrl+q
keep_status

#!/usr/bin/env bash
# Plays the window player as a person would, inside the X server that xvfb-run started: waits
# for the window (titled with its folder's name), presses Space twice, moves the mouse and clicks
# it as a touchpad taps (down and up within one tick), takes a screenshot with F12, captures the
# notice of it, and quits with Ctrl+Q.
# window_player_test.cpp checks what it leaves.
#   window_player_drive.sh VELMO DIR
set -u
. "$(dirname "$0")/window_drive_lib.sh"
velmo=$1
cd "$2" || exit 1

"$velmo" run --scale 2 --game-dir game --record rec.events --dump-state live.state \
  --dump-screen live.png --trace live.trace boxes.scr >out.txt 2>err.txt &
pid=$!

win=$(player_window game 1280x960) || give_up "no window titled game (its folder) at 1280x960"
xdotool getwindowgeometry "$win" >geometry.txt

press_space 1
press_space 2
# At scale 2, window point (200, 300) is screen pixel (100, 150).
xdotool mousemove --window "$win" 200 300
recorded " mouse 100 150" 1 || give_up "the pointer never reached (100, 150)"
# The player is held still while the button goes down and up, so that both reach it together
# and come to the game with one tick, as a tap that is quicker than a tick does.
kill -STOP "$pid"
xdotool click 1
kill -CONT "$pid"
recorded " button left up" 1 || give_up "the click never reached the game"
# The game sees the tap's release a tick later and then fills the third box: a move of the
# pointer, recorded at a later tick, shows that tick has come.
xdotool mousemove --window "$win" 202 300
recorded " mouse 101 150" 1 || give_up "the pointer never reached (101, 150)"
screenshot 1
# The window says where the screenshot went, in the bar above the game area (its 40 rows are
# 80 at scale 2), and only for a while.
eventually top_lit "$win" notice.xwd 80 || give_up "no notice of the screenshot"
eventually top_dark "$win" after.xwd 80 || give_up "the notice never went away"
xdotool key ctrl+q
keep_status

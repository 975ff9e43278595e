#!/usr/bin/env bash
# --scale fit as a person meets it: the window, resized to 1000 x 600, shows the picture at
# 800 x 600 between bars left and right. Three presses draw the three boxes; a fourth, which
# the game only counts as time, comes at a tick after the last box was shown, so the capture
# then (fit.xwd) is the end's picture, which the run dumps (live.png).
# window_player_test.cpp checks them.
#   window_fit_drive.sh VELMO DIR
set -u
. "$(dirname "$0")/window_drive_lib.sh"
velmo=$1
cd "$2" || exit 1

"$velmo" run --scale fit --game-dir game --record rec.events --dump-screen live.png \
  boxes.scr >out.txt 2>err.txt &
pid=$!

win=$(player_window game) || give_up "no window titled game (its folder) appeared"
xdotool windowsize "$win" 1000 600
eventually mapped "$win" 1000x600 || give_up "the window never took 1000 x 600"
# Each release at a later tick than its press, as a person's is.
for n in 1 2 3 4; do
  xdotool keydown space
  recorded " key space down" "$n" || give_up "space $n never went down"
  xdotool keyup space
  recorded " key space up" "$n" || give_up "space $n never came up"
done
eventually lit_capture "$win" fit.xwd || give_up "the window showed nothing"
xdotool key ctrl+q
keep_status

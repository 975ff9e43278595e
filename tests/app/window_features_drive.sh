#!/usr/bin/env bash
# Tries the player's own features in the window as a person would, on the demo, inside the X
# server that xvfb-run started: skips (S) to the title's menu, chooses English, skips again to
# the village's menu, opens the text
# log (L), scrolls it (Page Up, Up) and closes it (Esc), shows the keys (F1), chooses the first item and lets
# auto-advance (A) end the next page's wait, then quits with Ctrl+Q. window_player_test.cpp
# checks what it leaves and replays the recording headless.
#   window_features_drive.sh VELMO DIR GAME_DIR
set -u
. "$(dirname "$0")/window_drive_lib.sh"
velmo=$1
cd "$2" || exit 1
mkdir -p save

"$velmo" run --scale 1 --game-dir "$3" --tail " START.SCR E" --save-dir save \
  --record rec.events --dump-state live.state --dump-screen live.png --text-log live.text \
  >out.txt 2>err.txt &
pid=$!
win=$(player_window game 640x480) || give_up "no window titled game (its folder) at 640x480"

# A person's press: its release at a later tick.
press() {  # KEY NAME COUNT
  xdotool keydown "$1"
  recorded " key $2 down" "$3" || give_up "$2 never went down"
  xdotool keyup "$1"
  recorded " key $2 up" "$3" || give_up "$2 never came up"
}
# Skip holds Ctrl for the game and lets it go when a menu starts: the title's, then the
# village's. The recording notes whether S started it or a menu still ran, then S goes again.
skip() {  # COUNT
  local refused
  while true; do
    refused=$(grep -c "skip refused" rec.events)
    xdotool key s
    eventually skip_answered "$1" "$((refused + 1))" || give_up "S $1 had no answer"
    has_lines " skip on" "$1" && break
  done
  recorded " key ctrl down" "$1" || give_up "skip $1 never held Ctrl"
  recorded " key ctrl up" "$1" || give_up "skip $1 never stopped at a menu"
}
skip_answered() {  # ON_COUNT REFUSED_COUNT
  has_lines " skip on" "$1" || has_lines "skip refused" "$2"
}
skip 1
press Down down 1
enters=$(grep -c " key enter down" rec.events)
press Return enter $((enters + 1))
skip 2
enters=$(grep -c " key enter down" rec.events)

# True when window $2 shows something other than capture $1.
shows_other() {
  xwd -silent -id "$2" >now.xwd 2>/dev/null && ! cmp -s "$1" now.xwd
}

# The log over the picture: the window shows something else while it is open.
eventually lit_capture "$win" before.xwd || give_up "the window shows nothing"
xdotool key l
eventually shows_other before.xwd "$win" || give_up "L showed no log"
xwd -silent -id "$win" >log.xwd
xdotool key Prior Up
eventually shows_other log.xwd "$win" || give_up "the log did not scroll"
xdotool key Escape
# The list of keys over the picture, closed again.
xwd -silent -id "$win" >closed.xwd
xdotool key F1
eventually shows_other closed.xwd "$win" || give_up "F1 showed no list of keys"
xdotool key F1

# Auto-advance: after the chosen item's page, an Enter that nobody pressed.
press Return enter $((enters + 1))
xdotool key a
recorded " key enter down" $((enters + 2)) || give_up "auto never pressed Enter"
xdotool key a
xdotool key ctrl+q
keep_status

#!/usr/bin/env bash
# A fatal error in the window player, as a person meets it: the game stops at a file it cannot
# read and waits for a key; after the key a dialog shows the message, and Return closes it.
# window_player_test.cpp checks what it leaves in DIR.
#   window_fatal_drive.sh VELMO DIR
set -u
. "$(dirname "$0")/window_drive_lib.sh"
velmo=$1
cd "$2" || exit 1

"$velmo" run --game-dir game fatal.scr >out.txt 2>err.txt &
pid=$!

win=$(find_window fatal.scr) || give_up "no window titled fatal.scr appeared"
# The file message is on the console once the game waits for the key.
for _ in $(seq 200); do
  [ -s out.txt ] && break
  sleep 0.05
done
xdotool windowfocus --sync "$win"
xdotool key space
dialog=$(find_window velmo) || give_up "no dialog appeared"
echo "$dialog" >dialog.txt
xdotool windowfocus --sync "$dialog"
xdotool key Return
keep_status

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

# The file message is on the console once the game waits for the key, long after the window
# was made.
eventually test -s out.txt || give_up "the game never wrote its file message"
find_window fatal.scr >/dev/null || give_up "no window titled fatal.scr appeared"
xdotool key space
dialog=$(find_window velmo) || give_up "no dialog appeared"
echo "$dialog" >dialog.txt
xdotool key Return
keep_status

#!/usr/bin/env bash
# A fatal error in the window player, as a person meets it: the game stops at a file it cannot
# read, shows the console's message and waits for a key; after the key a dialog shows the
# message, and Return closes it. window_player_test.cpp checks what it leaves in DIR: the
# window as xwd captured it during the key wait (console.xwd), the dialog, the status.
#   window_fatal_drive.sh VELMO DIR SCRIPT
set -u
. "$(dirname "$0")/window_drive_lib.sh"
velmo=$1
cd "$2" || exit 1
script=$3

"$velmo" run --game-dir game "$script" >out.txt 2>err.txt &
pid=$!

# The file message is on the console once the game waits for the key, long after the window
# was made (SDL may have made it anew for its renderer, so it is looked for only now).
eventually test -s out.txt || give_up "the game never wrote its file message"
win=$(find_window game) || give_up "no window titled game (its folder) appeared"
# The game drew nothing before it stopped, so the window is black until it shows the console:
# the first capture with a lit pixel is what a person sees before pressing the key.
eventually lit_capture "$win" console.xwd || give_up "the window never showed the console"
xdotool key space
dialog=$(find_window velmo) || give_up "no dialog appeared"
echo "$dialog" >dialog.txt
xdotool key Return
keep_status

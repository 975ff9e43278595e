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

win=$(find_window "$script") || give_up "no window titled $script appeared"
# The file message is on the console once the game waits for the key.
for _ in $(seq 200); do
  [ -s out.txt ] && break
  sleep 0.05
done
# What a person sees a moment later, before pressing the key.
sleep 1
xwd -silent -id "$win" >console.xwd || give_up "xwd could not capture the window"
xdotool windowfocus --sync "$win"
xdotool key space
dialog=$(find_window velmo) || give_up "no dialog appeared"
echo "$dialog" >dialog.txt
xdotool windowfocus --sync "$dialog"
xdotool key Return
keep_status

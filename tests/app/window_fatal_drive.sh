#!/usr/bin/env bash
# A fatal error in the window player, as a person meets it: the game stops at a file it cannot
# read and waits for a key; after the key a dialog shows the message, and Return closes it.
# window_player_test.cpp checks what it leaves in DIR.
#   window_fatal_drive.sh VELMO DIR
set -u
velmo=$1
cd "$2" || exit 1
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"

"$velmo" run --game-dir game fatal.scr >out.txt 2>err.txt &
pid=$!

# Waits for a top-level window titled $1 and prints its id. The dialog is found through
# xwininfo: its title is not one xdotool's search matches.
window() {
  for _ in $(seq 200); do
    id=$(xwininfo -root -tree | awk -v t="\"$1\":" '$2 == t { print $1; exit }')
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.05
  done
  return 1
}
if ! win=$(window fatal.scr); then
  echo "no window titled fatal.scr appeared" >drive.txt
  kill "$pid"
  exit 1
fi
# The file message is on the console once the game waits for the key.
for _ in $(seq 200); do
  [ -s out.txt ] && break
  sleep 0.05
done
xdotool windowfocus --sync "$win"
xdotool key space
if ! dialog=$(window velmo); then
  echo "no dialog appeared" >drive.txt
  kill "$pid"
  exit 1
fi
echo "$dialog" >dialog.txt
xdotool windowfocus --sync "$dialog"
xdotool key Return
wait "$pid"
echo $? >status.txt

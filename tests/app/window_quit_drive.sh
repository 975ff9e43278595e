#!/usr/bin/env bash
# Ctrl+Q while the game is busy: starts the window player on SCRIPT (in DIR/game) with the
# options given, waits for its window and a moment more, presses Ctrl+Q and gives the player
# ten seconds to end. window_player_test.cpp checks what it leaves in DIR.
#   window_quit_drive.sh VELMO DIR SCRIPT [OPTION...]
set -u
. "$(dirname "$0")/window_drive_lib.sh"
velmo=$1
cd "$2" || exit 1
script=$3
shift 3

"$velmo" run --game-dir game --record rec.events --dump-state live.state "$@" "$script" \
  >out.txt 2>err.txt &
pid=$!
win=$(find_window "$script") || give_up "no window titled $script appeared"
xdotool windowfocus --sync "$win"
sleep 0.5
xdotool key ctrl+q
for _ in $(seq 200); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.05
done
if kill -0 "$pid" 2>/dev/null; then
  echo "the player did not end within ten seconds of Ctrl+Q" >drive.txt
  kill "$pid"
fi
keep_status

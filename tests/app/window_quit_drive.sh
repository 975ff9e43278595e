#!/usr/bin/env bash
# Ctrl+Q while the game is busy: starts the window player on SCRIPT (in DIR/game) with the
# options given, waits for its window and for a screenshot taken with F12 (the player then
# looks at its input inside the game's run), presses Ctrl+Q and waits for the player to end.
# window_player_test.cpp checks what it leaves in DIR.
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
player_window game >/dev/null || give_up "no window titled game (its folder) appeared"
screenshot 1
xdotool key ctrl+q
keep_status

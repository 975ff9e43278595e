#!/usr/bin/env bash
# Ctrl+Q while the game is busy: starts the window player on SCRIPT (in DIR/game) with the
# options given, waits for its window and a moment more, presses Ctrl+Q and gives the player
# ten seconds to end. window_player_test.cpp checks what it leaves in DIR.
#   window_quit_drive.sh VELMO DIR SCRIPT [OPTION...]
set -u
velmo=$1
cd "$2" || exit 1
script=$3
shift 3
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"

"$velmo" run --game-dir game --record rec.events --dump-state live.state "$@" "$script" \
  >out.txt 2>err.txt &
pid=$!
win=
for _ in $(seq 200); do
  win=$(xdotool search --name "^${script//./\\.}\$" 2>/dev/null | head -n 1)
  [ -n "$win" ] && break
  sleep 0.05
done
if [ -z "$win" ]; then
  echo "no window titled $script appeared" >drive.txt
  kill "$pid"
  exit 1
fi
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
wait "$pid"
echo $? >status.txt

#!/usr/bin/env bash
# The demo's routes played headless, as the walkthrough test plays them: the wall time of each
# route (median of RUNS, default 5) and, with --instructions, callgrind's count of the whole run.
#   bench/walkthrough.sh BUILD_DIR [RUNS] [--instructions]
# BUILD_DIR holds src/velmo and demo/game (a Release build). Give two build directories in turn
# to compare them; the figures go into docs/performance.md.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$1" && pwd)
runs=${2:-5}
count=${3:-}
velmo=$build/src/velmo
game=$build/demo/game

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

play() {  # ROUTE [command prefix...]
  local route=$1
  shift
  rm -rf "$work/run"
  mkdir "$work/run"
  (cd "$work/run" && "$@" "$velmo" run --headless --game-dir "$game" --tail " START.SCR E" \
    --events "$root/demo/walkthrough/$route.events" --max-ticks 20000 --save-dir . >/dev/null)
}

for events in "$root"/demo/walkthrough/*.events; do
  route=$(basename "$events" .events)
  times=()
  for _ in $(seq "$runs"); do
    start=$(date +%s%N)
    play "$route"
    times+=($(( ($(date +%s%N) - start) / 1000000 )))
  done
  median=$(printf '%s\n' "${times[@]}" | sort -n | sed -n "$(( (runs + 1) / 2 ))p")
  line="$route: median $median ms of $runs runs (${times[*]})"
  if [ "$count" = "--instructions" ]; then
    play "$route" valgrind --tool=callgrind --callgrind-out-file="$work/callgrind.out" 2>/dev/null
    line="$line, $(grep '^summary' "$work/callgrind.out" | cut -d' ' -f2) instructions"
  fi
  echo "$line"
done

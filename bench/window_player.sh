#!/usr/bin/env bash
# The window player's cost while a game waits for a key (CPU time from /proc over 5 s) and the
# time from a key to the changed picture, under a virtual X server (Debian's xvfb).
#   bench/window_player.sh [BUILD_DIR]     (default: build)
# The figures go into docs/performance.md.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
if [ -z "${VELMO_IN_XVFB:-}" ]; then
  VELMO_IN_XVFB=1 exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$build"
fi

work=$(mktemp -d)
trap 'kill "${pid:-0}" 2>/dev/null || true; rm -rf "$work"' EXIT
# Each press (ended by its release) turns one box white or back to black.
cat >"$work/wait.vs" <<'SOURCE'
.code
        LET A = 0
        WHILE 1 {
          WAIT
          LET A = A + 1
          SET_COLOUR A % 2 * 0xF0
          FILL_BOX 0, 100, 7, 139
        }
SOURCE
"$build/src/velmo" asm "$work/wait.vs" -o "$work/wait.scr"
c++ -O2 -std=c++20 -o "$work/probe" "$root/bench/window_probe.cpp" -lX11 -l:libXtst.so.6

"$build/src/velmo" run --scale 2 --game-dir "$work" wait.scr 2>"$work/err.txt" &
pid=$!
win=
for _ in $(seq 200); do
  win=$(xdotool search --name '^wait\.scr$' 2>/dev/null | head -n 1) && [ -n "$win" ] && break
  sleep 0.05
done
[ -n "$win" ] || { echo "no window" >&2; exit 1; }
xdotool windowfocus --sync "$win"
sleep 1

# CPU time of every thread of the process in nanoseconds (first field of each schedstat).
cpu_ns() { cat /proc/"$pid"/task/*/schedstat | awk '{ n += $1 } END { printf "%d", n }'; }
seconds=5
before=$(cpu_ns)
sleep "$seconds"
after=$(cpu_ns)
awk -v ns=$((after - before)) -v s="$seconds" \
  'BEGIN { printf "waiting for a key: %.2f %% of one core (%.1f ms of CPU in %d s)\n", ns / 1e7 / s, ns / 1e6, s }'

# The box's centre at scale 2: screen pixel (32, 160).
"$work/probe" "$win" 64 320 40

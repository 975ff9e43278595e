#!/usr/bin/env bash
# How fast the window player shows text, normally and with Tab held (fast-forward), under a
# virtual X server (Debian's xvfb): a script draws text forever at two ticks a character; the
# recording's ticks and a headless replay's text log give the characters of 4 seconds.
#   bench/text_rate.sh [BUILD_DIR]     (default: build)
# The figures go into docs/performance.md.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
if [ -z "${VELMO_IN_XVFB:-}" ]; then
  VELMO_IN_XVFB=1 exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$build"
fi
velmo=$build/src/velmo
work=$(mktemp -d)
trap 'kill "${pid:-0}" 2>/dev/null || true; rm -rf "$work"' EXIT
cat >"$work/text.vs" <<'SOURCE'
.code
        LET text_delay = 4
        WHILE 1 {
          "あいうえおかきくけこさしすせそたちつてとなにぬねのはひふへほまみむめもやゆよらりるれろわをん"
          CLEAR_WINDOW
        }
        END
SOURCE
"$velmo" asm "$work/text.vs" -o "$work/text.scr"
seconds=4

# Characters the headless replay of rec.events has shown by tick $1.
characters_by() {
  "$velmo" run --headless --game-dir "$work" --events "$work/rec.events" --max-ticks "$1" \
    --text-log "$work/text.log" text.scr >/dev/null 2>&1 || true
  grep '^text ' "$work/text.log" | cut -d' ' -f5- | tr -d '\n' | wc -m
}

measure() {  # NAME HOLD_TAB
  "$velmo" run --game-dir "$work" --record "$work/rec.events" text.scr 2>"$work/err.txt" &
  pid=$!
  local win=
  for _ in $(seq 400); do
    [ -s "$work/rec.events" ] &&
      win=$(xdotool search --name '^text\.scr$' 2>/dev/null | head -n 1) && [ -n "$win" ] && break
    sleep 0.05
  done
  [ -n "$win" ] || { echo "no window" >&2; exit 1; }
  xdotool windowfocus --sync "$win"
  sleep 1
  [ "$2" = 1 ] && xdotool keydown Tab
  xdotool key x
  sleep "$seconds"
  xdotool key x
  [ "$2" = 1 ] && xdotool keyup Tab
  xdotool key ctrl+q
  wait "$pid" || true
  local first last
  first=$(awk '$2 == "key" && $3 == "x" && $4 == "down" { print $1; exit }' "$work/rec.events")
  last=$(awk '$2 == "key" && $3 == "x" && $4 == "down" { t = $1 } END { print t }' "$work/rec.events")
  local chars=$(($(characters_by "$last") - $(characters_by "$first")))
  awk -v n="$1" -v c="$chars" -v t=$((last - first)) -v s="$seconds" \
    'BEGIN { printf "%s: %.1f characters a second, %.1f ticks a second\n", n, c / s, t / s }'
}
measure "normal" 0
measure "Tab held" 1

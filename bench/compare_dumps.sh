#!/bin/sh
# Runs two velmo binaries over the same scripts and events and compares what they leave behind:
# the exit status, --dump-state, --dump-segment, --dump-planes and the state dumps the events
# ask for mid-run, byte for byte. For changes that must keep every observable behaviour.
#
#   bench/compare_dumps.sh OLD_VELMO NEW_VELMO [OPTION...]
#
# The options go to the new binary only (e.g. --turns-per-tick 0). The scripts are assembled
# with the new binary. Exit status 0 when every run agreed, 1 otherwise.
set -eu

if [ $# -lt 2 ]; then
  echo "usage: $0 OLD_VELMO NEW_VELMO [OPTION...]" >&2
  exit 2
fi
old=$(realpath "$1")
new=$(realpath "$2")
shift 2

work=$(mktemp -d "${TMPDIR:-/tmp}/velmo-compare-XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir "$work/game"

# Input read through the data space while the text delay makes time pass.
cat > "$work/input.src" <<'SRC'
.code
LET text_delay = 4
WHILE A < 60 {
  LET A = A + 1
  LET K = K + byte(key_state, 0)
  LET P = P + sys(pointer_x) + sys(pointer_y)
  LET T = byte(tick_a, 0)
  "x"
}
END
SRC

# Both hot keys bound through the data space (hotkey_block, system word 1299 on), then text.
cat > "$work/hotkeys.src" <<'SRC'
on_confirm:
{
  LET H = H + 1
  "c"
}
on_cancel:
{
  LET G = G + A
}
.code
WORD_STORE @[1299] = on_confirm, on_cancel
LET text_delay = 4
WHILE A < 80 {
  LET A = A + 1
  LET P = P + sys(pointer_y)
  "."
}
END
SRC

# No waits: short expressions, the general loop, flags, arrays and a procedure, to a turn limit.
cat > "$work/busy.src" <<'SRC'
.code
DEFPROC 3, {
  SET_FLAGS_AT B % 50, A & 15
}
WHILE 1 {
  LET A = A + 1
  LET B = B + A * 3 - 1
  LET C = word(vars, A % 20) + byte(key_state, 0)
  IF A % 7 == 0 {
    CALLPROC 3
  }
}
END
SRC

cat > "$work/keys.events" <<'EVT'
3 mouse 100 50
5 press enter
9 key space down
12 key space up
14 press esc
18 click left
20 dump-state mid.state
22 mouse 639 479
24 click right
26 key insert down
30 key insert up
33 press up
35 key scan:e0,48 down
37 key scan:e0,c8 up
40 press a
EVT

cat > "$work/quit.events" <<'EVT'
2 press enter
6 mouse 10 470
11 press esc
16 quit
EVT

: > "$work/none.events"

for s in input hotkeys busy; do
  "$new" asm "$work/$s.src" -o "$work/game/$s.scr"
done

runs=0
differ=0
# run NAME BINARY EXTRA... : one run into $work/NAME.*
run() {
  name=$1
  binary=$2
  shift 2
  mkdir -p "$work/$name"
  set +e
  (cd "$work/$name" && "$binary" run --headless --game-dir "$work/game" \
    --dump-state "$work/$name/end.state" --dump-segment "$work/$name/end.segment" \
    --dump-planes "$work/$name/end.planes" "$@" >"$work/$name/stdout" 2>"$work/$name/stderr")
  echo $? >"$work/$name/status"
  set -e
}

for s in input hotkeys busy; do
  for mouse in "" --no-mouse; do
    for ev in keys quit none; do
      runs=$((runs + 1))
      label="$s${mouse:+ $mouse} ($ev)"
      args="--events $work/$ev.events --max-ticks 400 --max-steps 60000 $mouse $s.scr"
      # shellcheck disable=SC2086
      run old "$old" $args
      # shellcheck disable=SC2086
      run new "$new" "$@" $args
      for f in status end.state end.segment end.planes mid.state stdout stderr; do
        if [ -e "$work/old/$f" ] || [ -e "$work/new/$f" ]; then
          if ! cmp -s "$work/old/$f" "$work/new/$f"; then
            echo "DIFFER: $label: $f"
            differ=$((differ + 1))
          fi
        fi
      done
      echo "$label: exit $(cat "$work/new/status")"
      rm -rf "$work/old" "$work/new"
    done
  done
done

echo "$runs runs, $differ differences"
[ "$differ" -eq 0 ]

#!/bin/sh
# Instructions a headless tick while a script waits, counted by callgrind (exact, unlike times
# on shared machines): `WHILE (1) { WAIT 60000 }` runs headless for 10,000 and 20,000 ticks,
# and the difference of the two counts divided by 10,000 leaves no start-up or shutdown in the
# figure.
#
#   bench/tick_instructions.sh VELMO
#
# Goal: at most 150 instructions a tick, reported as met or missed. The bound holds the tick to
# the count of the day it was set (143 at -O3, 150 at -O2) and about 3 % on top, which covers
# another compiler's code layout; one more call in every tick costs more and fails. A change
# that makes the tick cheaper lowers the bound with it. Exit status 1 when the bound is
# exceeded.
set -eu

if [ $# -ne 1 ]; then
  echo "usage: $0 VELMO" >&2
  exit 2
fi
velmo=$(realpath "$1")
work=$(mktemp -d "${TMPDIR:-/tmp}/velmo-ticks-XXXXXX")
trap 'rm -rf "$work"' EXIT

printf '.code\n  WHILE (1) {\n    WAIT 60000\n  }\nEND\n' >"$work/wait.vs"
"$velmo" asm "$work/wait.vs" -o "$work/wait.scr"
# A font cache of its own, made before counting: a cache that another build rewrites meanwhile
# would be made again inside one of the two counts.
XDG_CACHE_HOME=$work/cache
export XDG_CACHE_HOME
(cd "$work" && "$velmo" run --headless --max-ticks 1 wait.scr >/dev/null 2>&1) || true

# count TICKS: the instructions of a whole run that ends at its tick limit
count() {
  n=$( (cd "$work" && valgrind --tool=callgrind --callgrind-out-file=/dev/null \
    "$velmo" run --headless --max-ticks "$1" wait.scr 2>&1) | sed -n 's/.*Collected : //p')
  if [ -z "$n" ]; then
    echo "$0: callgrind gave no count for $1 ticks" >&2
    exit 2
  fi
  echo "$n"
}

goal=150
bound=155
a=$(count 10000)
b=$(count 20000)
per_tick=$(echo "scale=1; ($b - $a) / 10000" | bc)
exceeded=0
verdict="bound <= $bound: kept"
if [ "$(echo "$per_tick > $bound" | bc)" -eq 1 ]; then
  verdict="bound <= $bound: EXCEEDED"
  exceeded=1
fi
if [ "$(echo "$per_tick <= $goal" | bc)" -eq 1 ]; then
  verdict="$verdict; goal <= $goal: met"
else
  verdict="$verdict; goal <= $goal: MISSED"
fi
echo "headless tick while a script waits: $per_tick instructions a tick ($verdict)"
exit $exceeded

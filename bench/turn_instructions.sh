#!/bin/sh
# Instructions an interpreter turn, counted by callgrind (exact, unlike times on shared
# machines): each loop runs for 1,000,000 and 2,000,000 turns, and the difference of the two
# counts divided by 1,000,000 leaves no start-up or shutdown in the figure.
#
#   bench/turn_instructions.sh VELMO
#
# Goals: the LET loop at most 110 instructions a turn, the same without a mouse driver at most
# 120, the empty loop at most 100; each is reported as met or missed. ./build.sh test runs this
# on its warnings build (g++, -O2) and holds each loop to a bound, so that no change makes the
# turn slower without being seen: the count of the day the bound was set (101.6, 104.6 and 93
# on that build, the same at -O3; 102.6, 105.6 and 94 since the turn keeps its place for snapshots) and about 3 % on top, which covers a few instructions of
# another compiler's code layout; one more call or test in every turn costs more and fails. A
# change that makes the turn cheaper lowers the bounds with it. Exit status 1 when a bound is
# exceeded; a missed goal is reported only.
set -eu

if [ $# -ne 1 ]; then
  echo "usage: $0 VELMO" >&2
  exit 2
fi
velmo=$(realpath "$1")
work=$(mktemp -d "${TMPDIR:-/tmp}/velmo-turns-XXXXXX")
trap 'rm -rf "$work"' EXIT

# code_offset 0102h, an empty dictionary, then WHILE (1) { body }, as interpreter_bench.cpp has
# them: 04 10 3F 31 03 01 body 00 00.
script() {
  { printf '\002\001'; head -c 256 /dev/zero; printf '\004\020\077\061\003\001'; printf "$2"; printf '\000\000'; } >"$work/$1"
}
# A font cache of its own, made before counting: a cache that another build rewrites meanwhile
# would be made again inside one of the two counts.
XDG_CACHE_HOME=$work/cache
export XDG_CACHE_HOME
script empty.scr ''
(cd "$work" && "$velmo" run --headless --max-steps 1 empty.scr >/dev/null 2>&1) || true
script lets.scr '\014\101\101\061\040\003\014\102\102\101\040\003'  # LET A = A + 1; LET B = B + A

# count TURNS OPTION... : the instructions of a whole run that ends at its turn limit
count() {
  turns=$1
  shift
  n=$( (cd "$work" && valgrind --tool=callgrind --callgrind-out-file=/dev/null \
    "$velmo" run --headless --max-steps "$turns" "$@" 2>&1) | sed -n 's/.*Collected : //p')
  if [ -z "$n" ]; then
    echo "$0: callgrind gave no count for $*" >&2
    exit 2
  fi
  echo "$n"
}

missed=0
# measure NAME GOAL BOUND SCRIPT [OPTION...]
measure() {
  name=$1
  goal=$2
  bound=$3
  shift 3
  a=$(count 1000000 "$@")
  b=$(count 2000000 "$@")
  per_turn=$(echo "scale=1; ($b - $a) / 1000000" | bc)
  verdict="(bound <= $bound: kept"
  if [ "$(echo "$per_turn > $bound" | bc)" -eq 1 ]; then
    verdict="(bound <= $bound: EXCEEDED"
    missed=1
  fi
  if [ "$goal" != "-" ]; then
    if [ "$(echo "$per_turn <= $goal" | bc)" -eq 1 ]; then
      verdict="$verdict; goal <= $goal: met"
    else
      verdict="$verdict; goal <= $goal: MISSED"
    fi
  fi
  echo "$name: $per_turn instructions a turn $verdict)"
}

measure "LET loop" 110 105 lets.scr
measure "LET loop, no mouse driver" 120 108 --no-mouse lets.scr
measure "empty loop" 100 96 empty.scr
exit $missed

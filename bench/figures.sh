#!/usr/bin/env bash
# Every figure of the table in docs/performance.md ("The figures of one run"), each measured
# beside its peer in one run, printed as that table. Run by hand on a Release build; no test runs
# it, as times on a shared machine are no pass or fail.
#
#   bench/figures.sh BUILD_DIR [CPU] [FUZZ_SECONDS]
#
# BUILD_DIR is a Release build (-DCMAKE_BUILD_TYPE=Release -DVELMO_TESTS=OFF) with src/velmo,
# demo/game and bench/image_decode_bench. CPU (default 9) is the processor the timed runs are
# pinned to. The fuzzer row uses build-asan/fuzz/script_fuzzer beside the source tree
# (scripts/fuzz.sh builds it) and is left out when it is missing; FUZZ_SECONDS defaults to 30.
#
# Instructions are callgrind's, exact; times are medians of runs pinned to CPU, the two sides of
# a comparison taken in turns so that both see the same load.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$1" && pwd)
cpu=${2:-9}
fuzz_seconds=${3:-30}
velmo=$build/src/velmo
work=$(mktemp -d "${TMPDIR:-/tmp}/velmo-figures-XXXXXX")
trap 'rm -rf "$work"' EXIT

rows=()
row() { rows+=("| $1 | $2 | $3 | $4 | $5 |"); }

# verdict VALUE GOAL le|ge: met or missed, and by how much (relative to the goal)
verdict() {
  awk -v v="$1" -v g="$2" -v d="$3" 'BEGIN {
    ok = (d == "le") ? v <= g : v >= g
    off = (d == "le") ? (v - g) / g : (g - v) / g
    if (ok) print "met"; else printf "missed by %.0f %%\n", off * 100 }'
}

# instructions COMMAND...: callgrind's count of the whole run (a limit's exit status is no fault)
instructions() {
  { valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" 2>&1 >/dev/null || true; } |
    sed -n 's/.*Collected : //p'
}

# paired_ms RUNS A B: the medians in ms of RUNS runs of each command line (split on spaces, run
# without a shell), taken in turns on CPU after one warm-up run each; prints "A_MS B_MS"
paired_ms() {
  python3 - "$cpu" "$@" <<'EOF'
import os, statistics, sys, time
cpu, runs, a, b = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3].split(), sys.argv[4].split()
os.sched_setaffinity(0, {cpu})
null = os.open(os.devnull, os.O_RDWR)
def once(argv):
    t = time.perf_counter_ns()
    pid = os.posix_spawn(argv[0], argv, os.environ,
                         file_actions=[(os.POSIX_SPAWN_DUP2, null, 1), (os.POSIX_SPAWN_DUP2, null, 2)])
    os.waitpid(pid, 0)
    return (time.perf_counter_ns() - t) / 1e6
once(a); once(b)  # warm the caches (and the font cache)
ta, tb = [], []
for _ in range(runs):
    ta.append(once(a)); tb.append(once(b))
print(f"{statistics.median(ta):.2f} {statistics.median(tb):.2f}")
EOF
}

# --- Start-up: a script that ends at once, beside `true`
{ printf '\002\001'; head -c 256 /dev/zero; printf '\000'; } >"$work/ends.scr"
cd "$work"
start_velmo=$(instructions "$velmo" run --headless ends.scr)
start_true=$(instructions /bin/true)
read -r ms_velmo ms_true < <(paired_ms 61 "$velmo run --headless ends.scr" /bin/true)
ratio=$(awk -v a="$ms_velmo" -v b="$ms_true" 'BEGIN { printf "%.2f", a / b }')
row "headless run of a script that ends at once" \
  "$ms_velmo ms, $(awk -v n="$start_velmo" 'BEGIN { printf "%.1f", n / 1e6 }') M instructions" \
  "\`true\`: $ms_true ms, $(awk -v n="$start_true" 'BEGIN { printf "%.2f", n / 1e6 }') M" \
  "<= 2 x \`true\` (now $ratio x)" "$(verdict "$ratio" 2 le)"

# --- The interpreter turn: instructions a turn, the difference of 1,000,000 and 2,000,000 turns
while read -r line; do
  name=${line%%:*}
  count=$(echo "$line" | sed 's/^[^:]*: \([0-9.]*\) .*/\1/')
  goal=$(echo "$line" | sed -n 's/.*goal <= \([0-9]*\).*/\1/p')
  row "interpreter turn, $name" "$count instructions" "-" "<= $goal" "$(verdict "$count" "$goal" le)"
done < <("$root/bench/turn_instructions.sh" "$velmo" || true)

# --- The headless tick while a script waits: bench/tick_instructions.sh (10,000 and 20,000
# ticks, the difference)
tick=$("$root/bench/tick_instructions.sh" "$velmo" |
  sed -n 's/.*: \([0-9.]*\) instructions a tick.*/\1/p' || true)
row "headless tick while a script waits" "$tick instructions" "-" "<= 150" \
  "$(verdict "$tick" 150 le)"
cd "$root"

# --- The packed picture decode beside libpng (4-bit rows), off-screen and screen page
# Repetitions in random order (the decoders' runs interleaved, so both see the same load).
taskset -c "$cpu" "$build/bench/image_decode_bench" --benchmark_repetitions=9 \
  --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true \
  --benchmark_min_time=0.1 --benchmark_format=csv 2>/dev/null >"$work/decode.csv"
# name,iterations,real_time,...: the medians only; the pictures of test_pictures.h in order
median() { grep "^\"$1_median\"" "$work/decode.csv" | cut -d, -f3; }
names=(photographic dithered cartoon text)
for picture in 0 1 2 3; do
  label=${names[$picture]}
  off=$(median "BM_PackedDecode/picture:$picture/screen:0")
  scr=$(median "BM_PackedDecode/picture:$picture/screen:1")
  png=$(median "BM_PngDecode/picture:$picture/bytes:0")
  speed_off=$(awk -v p="$png" -v d="$off" 'BEGIN { printf "%.2f", p / d }')
  speed_scr=$(awk -v p="$png" -v d="$scr" 'BEGIN { printf "%.2f", p / d }')
  row "packed decode, $label (off-screen / screen page)" \
    "$(printf '%.0f / %.0f us' "$off" "$scr")" "libpng, 4-bit rows: $(printf '%.0f' "$png") us" \
    ">= 1.5 x libpng's speed (now $speed_off / $speed_scr x)" \
    "$(verdict "$speed_off" 1.5 ge) / $(verdict "$speed_scr" 1.5 ge)"
done

# --- The demo's walkthrough, headless, per route
while read -r line; do
  route=${line%%:*}
  ms=$(echo "$line" | sed 's/.*median \([0-9]*\) ms.*/\1/')
  row "demo walkthrough, headless, $route route" "$ms ms" "-" "<= 150 ms" \
    "$(verdict "$ms" 150 le)"
done < <(taskset -c "$cpu" "$root/bench/walkthrough.sh" "$build" 11)

# --- The script fuzzer under the sanitizers
fuzzer=$root/build-asan/fuzz/script_fuzzer
if [ -x "$fuzzer" ]; then
  mkdir "$work/corpus"
  cp "$root"/fuzz/corpus/script_fuzzer/* "$work/corpus/"
  rate=$(ASAN_OPTIONS=detect_leaks=1 "$fuzzer" -max_total_time="$fuzz_seconds" -timeout=10 \
    -max_len=65535 -dict="$root/fuzz/script.dict" -print_final_stats=1 \
    -artifact_prefix="$work/" "$work/corpus" 2>&1 | sed -n 's/^stat::average_exec_per_sec: *//p')
  row "script fuzzer, ASan + UBSan, $fuzz_seconds s from the seeds" "$rate inputs a second" "-" \
    ">= 1,500" "$(verdict "$rate" 1500 ge)"
else
  echo "$0: no $fuzzer (scripts/fuzz.sh builds it): fuzzer row left out" >&2
fi

echo "Load average at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "| measure | figure | peer | goal | verdict |"
echo "|---|---|---|---|---|"
printf '%s\n' "${rows[@]}"

#!/usr/bin/env bash
# Builds the script fuzzer (clang, AddressSanitizer and UndefinedBehaviorSanitizer) in build-fuzz
# and runs it for SECONDS seconds (default 60) on a copy of the seed corpus, so that the inputs
# it finds never land in fuzz/corpus. A finding is kept in build-fuzz/findings/ and fails the run.
#   scripts/fuzz.sh [SECONDS] [extra libFuzzer options...]
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-60}
shift || true
jobs=$(nproc 2>/dev/null || echo 2)

CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVELMO_WERROR=ON -DVELMO_FUZZ=ON -DVELMO_SANITIZE=ON -DVELMO_TESTS=OFF -DVELMO_BENCH=OFF \
  >/dev/null
cmake --build build-fuzz -j "$jobs" --target script_fuzzer

corpus=$(mktemp -d "${TMPDIR:-/tmp}/velmo-corpus-XXXXXX")
trap 'rm -rf "$corpus"' EXIT
cp fuzz/corpus/* "$corpus"/
mkdir -p build-fuzz/findings

echo "Fuzzing the script interpreter for $seconds s"
status=0
ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1} \
  UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1} \
  build-fuzz/fuzz/script_fuzzer -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
  -max_len=65535 -dict=fuzz/script.dict -artifact_prefix=build-fuzz/findings/ -print_final_stats=1 \
  "$@" "$corpus" || status=$?

if [ "$status" -ne 0 ]; then
  echo "The fuzzer found a fault (exit status $status); the input is in build-fuzz/findings/" >&2
fi
exit "$status"

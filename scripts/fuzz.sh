#!/usr/bin/env bash
# Builds the fuzz targets (clang, AddressSanitizer and UndefinedBehaviorSanitizer) in build-asan,
# the build in which ./build.sh test runs the test suite under the sanitizers, and runs them for
# SECONDS seconds in all (default 60): a fifth each for the script interpreter and the picture
# decoder, three twentieths each for the assembler and the disassembler round trip, a tenth
# each for save files loaded into a running script, the archive reader and the glyph file
# reader, and a twentieth more for the song bank played by the music driver. Each runs on a copy of its own seeds (fuzz/corpus/TARGET/), so that the inputs it
# finds never land in fuzz/corpus. A finding is kept in build-asan/findings/ and fails the run.
#   scripts/fuzz.sh [SECONDS] [extra libFuzzer options...]
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-60}
shift || true
jobs=${VELMO_JOBS:-$(nproc 2>/dev/null || echo 2)}
build=build-asan

cmake -S . -B "$build" -G Ninja -C cmake/sanitize.cmake >/dev/null
cmake --build "$build" -j "$jobs" --target script_fuzzer save_fuzzer asm_fuzzer disasm_fuzzer \
  image_fuzzer archive_fuzzer glyph_file_fuzzer song_bank_fuzzer

work=$(mktemp -d "${TMPDIR:-/tmp}/velmo-corpus-XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$build/findings"

status=0
run() {  # TARGET SECONDS [options...]
  local target=$1 time=$2
  shift 2
  mkdir -p "$work/$target"
  cp fuzz/corpus/"$target"/* "$work/$target"/
  echo "Fuzzing $target for $time s"
  ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1} \
    UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1} \
    "$build/fuzz/$target" -max_total_time="$time" -timeout=10 -rss_limit_mb=2048 \
    -max_len=65535 -artifact_prefix="$build/findings/$target-" -print_final_stats=1 \
    "$@" "${extra[@]}" "$work/$target" || status=$?
}

extra=("$@")
run script_fuzzer $((seconds / 5)) -dict=fuzz/script.dict
run save_fuzzer $((seconds / 10))
run asm_fuzzer $((seconds * 3 / 20))
run disasm_fuzzer $((seconds * 3 / 20)) -dict=fuzz/script.dict
run image_fuzzer $((seconds / 5))
run archive_fuzzer $((seconds / 10))
run glyph_file_fuzzer $((seconds / 10))
run song_bank_fuzzer $((seconds / 20))

if [ "$status" -ne 0 ]; then
  echo "A fuzzer found a fault (exit status $status); the input is in $build/findings/" >&2
fi
exit "$status"

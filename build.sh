#!/usr/bin/env bash
# The commands of the README:
#   ./build.sh play   builds velmo and plays the demo game in a window (without a display,
#                     headless along its walkthrough, with screenshots)
#   ./build.sh test   builds velmo and runs every test: warnings as errors, the instructions an
#                     interpreter turn takes (callgrind), then the tests again in one clang
#                     build under AddressSanitizer and UndefinedBehaviorSanitizer that also gives
#                     the fuzzers, the format check, clang-tidy, the fuzzers, and the web build's
#                     suite under node (what CI runs)
#   ./build.sh check  the edit-build-test loop: the warnings build and the test suite only
#   ./build.sh web    builds the engine and its test suite as WebAssembly with Debian's emscripten
#                     and runs the tests under node, then the page (build-web/index.html) and
#                     its browser test in Chromium headless (docs/web.md)
# VELMO_JOBS sets the number of parallel jobs (default: every processor).
set -euo pipefail
cd "$(dirname "$0")"

packages=(cmake ninja-build g++ clang libclang-rt-14-dev clang-format clang-tidy libgtest-dev
          libbenchmark-dev libcli11-dev libpng-dev libfreetype-dev
          zlib1g-dev xfonts-shinonome libgettextpo-dev gettext
          libsdl2-dev xvfb xauth xdotool x11-utils x11-apps valgrind bc
          libfluidsynth-dev timgm6mb-soundfont sox abcmidi)

# The web build: the compiler, node to run its tests, GoogleTest's sources to build them with,
# and the browser that the page's test drives.
web_packages=(emscripten nodejs node-acorn googletest chromium)

# Another package manager (an unattended upgrade, a second build) may hold apt's locks: wait for
# it rather than fail. apt-get install waits by itself with DPkg::Lock::Timeout; the package
# lists' lock of apt-get update does not honour it, so update retries while the lock is held.
apt_lock_seconds=900
apt_update() {
  local waited=0 log
  log=$(mktemp)
  until apt-get -o DPkg::Lock::Timeout="$apt_lock_seconds" update -qq 2>"$log"; do
    if ! grep -q 'Could not get lock' "$log" || [ "$waited" -ge "$apt_lock_seconds" ]; then
      cat "$log" >&2
      rm -f "$log"
      return 1
    fi
    [ "$waited" -eq 0 ] && echo "Waiting for another package manager to finish"
    sleep 5
    waited=$((waited + 5))
  done
  cat "$log" >&2
  rm -f "$log"
}

ensure_packages() {  # PACKAGE...
  local missing=()
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  if [ "$(id -u)" -eq 0 ]; then
    echo "Installing ${missing[*]}"
    apt_update
    DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout="$apt_lock_seconds" \
      install -y -qq "${missing[@]}"
  else
    echo "velmo needs these Debian packages. Install them, then run this command again:"
    echo "  sudo apt-get install ${missing[*]}"
    exit 1
  fi
}

jobs=${VELMO_JOBS:-$(nproc 2>/dev/null || echo 2)}

configure_and_build() {  # DIR [cmake options...]
  local dir=$1
  shift
  cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
}

play() {
  configure_and_build build-release -DCMAKE_BUILD_TYPE=Release -DVELMO_TESTS=OFF -DVELMO_BENCH=OFF
  if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
    echo "Starting the demo game in a window (Ctrl+Q quits, F11 full screen, F12 screenshot)."
    exec build-release/src/velmo run
  fi
  # No display to open a window on: the demo plays along its walkthrough instead.
  local out=build-release/demo/walkthrough status=0
  mkdir -p "$out"
  rm -f "$out"/*.png
  (cd "$out" && ../../src/velmo run --headless --max-ticks 20000 --save-dir . \
    --events "$PWD/../../../demo/walkthrough/english.events") || status=$?
  echo
  echo "There is no display here, so velmo played its demo game headless, along"
  echo "demo/walkthrough/english.events (exit status $status). What it showed:"
  ls "$out"/*.png | sed 's/^/  /'
  echo "On a desktop, ./build.sh play opens the game in a window."
  return "$status"
}

total=0
run_ctest() {  # DIR [environment...]
  local dir=$1 log
  shift
  log=$(mktemp)
  env "$@" ctest --test-dir "$dir" -j "$jobs" --output-on-failure | tee "$log"
  total=$((total + $(sed -n 's/.* tests failed out of \([0-9]*\).*/\1/p' "$log" | tail -n 1)))
  rm -f "$log"
}

check() {
  configure_and_build build-ci -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELMO_WERROR=ON
  run_ctest build-ci
}

web() {
  ensure_packages "${web_packages[@]}"
  # The Shift-JIS table comes from the native converter, which the browser's C library lacks:
  # a native build makes it, and the web build compiles that file. The page also takes the
  # demo's archives and the two default fonts baked into a glyph file from the native build.
  cmake -S . -B build-ci -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELMO_WERROR=ON >/dev/null
  cmake --build build-ci -j "$jobs" --target src/sjis_table.cpp velmo velmo_demo
  # The page's synthesizer, js-synthesizer, from the npm registry as web/package-lock.json pins it.
  npm ci --prefix web --no-audit --no-fund
  build-ci/src/velmo font bake -o build-ci/velmo-glyphs.vgf
  emcmake cmake -S . -B build-web -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELMO_WERROR=ON \
    -DVELMO_SJIS_TABLE="$PWD/build-ci/src/sjis_table.cpp" >/dev/null
  cmake --build build-web -j "$jobs"
  run_ctest build-web
  # The page sleeps with ASYNCIFY, which this emscripten runs only with -fexceptions: a build
  # of its own (cmake/web.cmake), which writes the page into build-web.
  emcmake cmake -S . -B build-page -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELMO_WERROR=ON \
    -DVELMO_TESTS=OFF -DVELMO_BENCH=OFF -DVELMO_WEB_EXCEPTIONS=-fexceptions -DVELMO_WEB_PAGE=ON \
    -DVELMO_SJIS_TABLE="$PWD/build-ci/src/sjis_table.cpp" -DVELMO_PAGE_DIR="$PWD/build-web" \
    -DVELMO_PAGE_GAME="$PWD/build-ci/demo/game" \
    -DVELMO_PAGE_GLYPHS="$PWD/build-ci/velmo-glyphs.vgf" >/dev/null
  cmake --build build-page -j "$jobs" --target velmo_page
  echo "The browser test: the demo's English route in the page (Chromium headless) against the"
  echo "native headless replay, then its save after a reload"
  node tests/web/replay_check.mjs build-web build-ci/src/velmo build-ci/velmo-glyphs.vgf \
    build-ci/demo/game demo/walkthrough/english.events
  echo "The page on a phone: its layout in a phone's viewport, touch, the key row, saves as files"
  node tests/web/device_check.mjs build-web
  echo "The player's own keys in the page: skip to the title's menu, the text log, the wheel, F1"
  node tests/web/player_check.mjs build-web
  echo "Snapshots in the page: F5, F9 back to its picture, again after a reload"
  node tests/web/snapshot_check.mjs build-web
  echo "The page's music: no audio before a gesture, then the synthesizer plays what it is fed"
  node tests/web/sound_check.mjs build-web
  echo "The page that plays the demo: build-web/index.html. Serve it and open it:"
  echo "  python3 -m http.server -b 127.0.0.1 -d build-web 8000   # then http://127.0.0.1:8000/"
}

test_all() {
  check

  # The instructions of an interpreter turn, exact under callgrind, against the bounds that
  # bench/turn_instructions.sh sets: a change that makes every turn slower fails here.
  echo "Counting the instructions of an interpreter turn"
  bench/turn_instructions.sh build-ci/src/velmo
  # The same for a headless tick while a script waits (bench/tick_instructions.sh's bound).
  echo "Counting the instructions of a headless tick"
  bench/tick_instructions.sh build-ci/src/velmo

  # scripts/fuzz.sh builds its targets in the same directory, with the same settings.
  configure_and_build build-asan -C cmake/sanitize.cmake
  run_ctest build-asan ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
    UBSAN_OPTIONS=print_stacktrace=1

  echo "Checking the format of every source file"
  git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run -Werror
  echo "Running clang-tidy on the sources"
  # The web host's files and the page's program are built only by emcc: build-ci's compile
  # database lacks them.
  git ls-files 'src/*.cpp' ':!src/host/web/' ':!src/app/web_main.cpp' |
    xargs -P "$jobs" -n 4 clang-tidy -p build-ci --quiet 2>/dev/null

  if [ -x scripts/fuzz.sh ]; then
    scripts/fuzz.sh "${VELMO_FUZZ_SECONDS:-60}"
  fi

  # The suite once more as WebAssembly under node, the one build that sees the C++ library of
  # the browser (docs/web.md), then the page and its browser tests: five minutes on two cores
  # (docs/performance.md, "CI on two cores").
  web
  echo "velmo: $total passed, 0 failed"
}

ensure_packages "${packages[@]}"
case "${1:-}" in
  play) play ;;
  test) test_all ;;
  check)
    check
    echo "velmo: $total passed, 0 failed"
    ;;
  web)
    web
    echo "velmo (WebAssembly under node): $total passed, 0 failed"
    ;;
  *)
    echo "usage: ./build.sh play | test | check | web" >&2
    exit 2
    ;;
esac

#!/usr/bin/env bash
# Makes the screenshots of docs/graphics.md: the pictures, the script, then three headless runs.
# Usage: docs/graphics/make.sh [VELMO]   (default: build-release/src/velmo)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
velmo="$(realpath "${1:-build-release/src/velmo}")"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work"
python3 "$here/make_pictures.py" .
"$velmo" image encode day.png -o DAY.PIC
"$velmo" image encode dusk.png -o DUSK.PIC
"$velmo" image encode birds.png -o BIRDS.PIC --y 380
"$velmo" asm "$here/screens.vs" -o SCREENS.SCR
# The fade runs from tick 0 to 16; the bird is on its way at tick 120.
printf '8 screenshot %s\n120 screenshot %s\n' "$here/fade.png" "$here/animation.png" > screens.events
"$velmo" run --headless SCREENS.SCR --events screens.events --max-ticks 400
# The reveal takes no time: a drawing limit stops it part-way, and the dump shows it there.
"$velmo" run --headless SCREENS.SCR --max-work 1000000 --dump-screen "$here/reveal.png" || [ $? -eq 3 ]

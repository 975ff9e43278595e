# What the window player's drive scripts share, sourced by each of them inside the X server
# that xvfb-run started. The player runs in the background as $pid; messages go to drive.txt.
# The drives wait for the state they need, never for a fixed time: a loaded machine (the
# sanitizer build on two cores) may take many seconds to open a window.

# The X libraries and GL drivers keep their allocations until the process ends.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"

# How long a drive waits for any one state, in looks 50 ms apart: a minute.
looks=1200

# Runs COMMAND... until it succeeds, a look at a time; fails once the bound has passed.
eventually() {
  local n
  for ((n = 0; n < looks; n++)); do
    "$@" && return 0
    sleep 0.05
  done
  return 1
}

# The id of the top-level window titled $1, when there is one. xdotool's search also reads the
# UTF-8 title, which a player busy in an endless loop has set while the older one may still be
# missing; xwininfo finds the dialog, whose title that search does not match.
window_id() {
  local id
  id=$(xdotool search --name "^${1//./\\.}\$" 2>/dev/null | head -n 1)
  [ -z "$id" ] && id=$(xwininfo -root -tree | awk -v t="\"$1\":" '$2 == t { print $1; exit }')
  [ -n "$id" ] && echo "$id"
}

# True when window $1 is mapped, and when $2 ("WxH") is given, at that size.
mapped() {
  local info
  info=$(xwininfo -id "$1" 2>/dev/null) || return 1
  grep -q "Map State: IsViewable" <<<"$info" || return 1
  [ -z "${2:-}" ] && return 0
  [ "$(awk '/Width:/ { w = $2 } /Height:/ { h = $2 } END { print w "x" h }' <<<"$info")" = "$2" ]
}

# Prints the id of the top-level window titled $1 once it is there and mapped (at size $2 when
# given), and gives it the focus.
find_window() {
  local id="" n
  for ((n = 0; n < looks; n++)); do
    id=$(window_id "$1") && mapped "$id" "${2:-}" && break
    id=""
    sleep 0.05
  done
  [ -n "$id" ] || return 1
  timeout 60 xdotool windowfocus --sync "$id" || return 1
  echo "$id"
}

# The player's own window, titled $1 (at size $2 when given), once the player is up: its
# recording (rec.events) has the header, which the player writes once its window and renderer
# are made. SDL may make the window anew for the renderer, so a window seen before may be gone.
player_window() {
  eventually test -s rec.events || return 1
  find_window "$@"
}

# Says why the drive stops, ends the player and exits 1.
give_up() {
  echo "$1" >>drive.txt
  kill "$pid" 2>/dev/null
  wait "$pid"
  exit 1
}

# Waits until the recording (written line by line) holds COUNT lines with TEXT: the input has
# then reached the machine at a tick, however slowly a loaded machine runs the player.
recorded() {
  eventually has_lines "$1" "$2" && return 0
  echo "the recording never showed $2 of '$1'" >>drive.txt
  return 1
}
has_lines() {
  [ "$(grep -c -e "$1" rec.events)" -ge "$2" ]
}

# Takes a screenshot with F12 and waits for its file, game/velmo-000$1.png: the player has then
# looked at its input inside the game's run, at a wait, a drawing's frame or a busy loop's look.
screenshot() {
  xdotool key F12
  eventually test -e "game/velmo-000$1.png" || give_up "F12 wrote no game/velmo-000$1.png"
}

# Waits for the player to end (a minute at most) and keeps its exit status in status.txt.
keep_status() {
  if ! eventually player_gone; then
    echo "the player did not end within a minute" >>drive.txt
    kill "$pid"
  fi
  wait "$pid"
  echo $? >status.txt
}
player_gone() {
  ! kill -0 "$pid" 2>/dev/null
}

# Captures window $1 with xwd into $2; true when a pixel of it is not black. The pixels follow
# the header (its length is the file's first word) and the colour map (ncolors, word 19, of 12
# bytes each); black is all zero bytes in every depth xwd writes.
lit_capture() {
  xwd -silent -id "$1" >"$2" 2>/dev/null || return 1
  local header colours
  header=$(od -An -tu4 --endian=big -N4 "$2" | tr -d ' ')
  colours=$(od -An -tu4 --endian=big -j76 -N4 "$2" | tr -d ' ')
  [ -n "$header" ] && [ -n "$colours" ] || return 1
  [ "$(tail -c +$((header + colours * 12 + 1)) "$2" | tr -d '\0' | head -c 1 | wc -c)" -gt 0 ]
}

# Captures window $1 (32-bit pixels) with xwd into $2; true when its first $3 rows hold a lit
# pixel, 2 when no capture was made. The bytes per line are the header's word 12; a pixel's
# fourth byte (LSB first, word 7 = 0) or first (MSB first) is X's alpha, set also on black.
# top_dark: the capture was made and those rows are all black.
top_lit() {
  xwd -silent -id "$1" >"$2" 2>/dev/null || return 2
  local header colours line order
  header=$(od -An -tu4 --endian=big -N4 "$2" | tr -d ' ')
  order=$(od -An -tu4 --endian=big -j28 -N4 "$2" | tr -d ' ')
  line=$(od -An -tu4 --endian=big -j48 -N4 "$2" | tr -d ' ')
  colours=$(od -An -tu4 --endian=big -j76 -N4 "$2" | tr -d ' ')
  [ -n "$header" ] && [ -n "$order" ] && [ -n "$line" ] && [ -n "$colours" ] || return 2
  tail -c +$((header + colours * 12 + 1)) "$2" | head -c $((line * $3)) | od -An -v -tx1 -w4 |
    awk -v skip=$((order == 0 ? 4 : 1)) '
      { for (i = 1; i <= 4; i++) if (i != skip && $i != "00") { lit = 1; exit } }
      END { exit !lit }'
}
top_dark() {
  top_lit "$@"
  [ $? -eq 1 ]
}

# Space pressed as a person presses it, its release at a later tick than the press: waits for
# the recording to hold the press and the release for the $1-th time.
press_space() {
  xdotool keydown space
  recorded " key space down" "$1" || give_up "space $1 never went down"
  xdotool keyup space
  recorded " key space up" "$1" || give_up "space $1 never came up"
}

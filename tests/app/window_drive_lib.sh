# What the window player's drive scripts share, sourced by each of them inside the X server
# that xvfb-run started. The player runs in the background as $pid; messages go to drive.txt.

# The X libraries and GL drivers keep their allocations until the process ends.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"

# Prints the id of the top-level window titled $1 once it appears (ten seconds at most).
# xdotool's search also reads the UTF-8 title, which a player busy in an endless loop has set
# while the older one may still be missing; xwininfo finds the dialog, whose title that search
# does not match.
find_window() {
  local id
  for _ in $(seq 200); do
    id=$(xdotool search --name "^${1//./\\.}\$" 2>/dev/null | head -n 1)
    [ -z "$id" ] && id=$(xwininfo -root -tree | awk -v t="\"$1\":" '$2 == t { print $1; exit }')
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.05
  done
  return 1
}

# Says why the drive stops, ends the player and exits 1.
give_up() {
  echo "$1" >>drive.txt
  kill "$pid" 2>/dev/null
  wait "$pid"
  exit 1
}

# Waits for the player to end and keeps its exit status in status.txt.
keep_status() {
  wait "$pid"
  echo $? >status.txt
}

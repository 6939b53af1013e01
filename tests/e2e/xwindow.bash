# Shared by the scripts that run quilvo in a real X window: an Xvfb server of
# the script's own, the program's windows found by title, screenshots and
# pixel comparisons. Xvfb runs no window manager, so the scripts give the
# input focus themselves, as a window manager would when a window maps.
# Every wait is bounded. Source it after setting XW_WORK to a fresh folder.

XW_HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
XW_SERVER=""
XW_APP=""
XW_TRIES=${XW_TRIES:-150} # 0.1 s apart, on top of each screenshot's own time
XW_FAILED=0

# Exits 77 (skip) unless every tool is installed.
xw_need() {
  local tool
  for tool in "$@"; do
    command -v "$tool" >/dev/null || { echo "skip: $tool is not installed"; exit 77; }
  done
}

xw_cleanup() {
  [ -n "$XW_APP" ] && kill "$XW_APP" 2>/dev/null && wait "$XW_APP" 2>/dev/null
  [ -n "$XW_SERVER" ] && kill "$XW_SERVER" 2>/dev/null && wait "$XW_SERVER" 2>/dev/null
  XW_APP="" XW_SERVER=""
  # What a failed run saw stays for a look.
  if [ "$XW_FAILED" -eq 0 ]; then
    rm -rf "$XW_WORK"
  else
    echo "shots and logs kept in $XW_WORK"
  fi
}

xw_fail() {
  echo "FAIL: $*"
  XW_FAILED=1
}

# Starts Xvfb with a screen of SIZE (WIDTHxHEIGHT) on a display number it
# picks itself, and points DISPLAY at it.
xw_start_server() {
  local number="$XW_WORK/display-number"
  : >"$number"
  Xvfb -displayfd 3 -screen 0 "${1}x24" -nolisten tcp -noreset 3>"$number" >/dev/null 2>&1 &
  XW_SERVER=$!
  local _
  for _ in $(seq 100); do
    [ "$(wc -l <"$number")" -ge 1 ] && break # the number and its newline: it accepts clients
    kill -0 "$XW_SERVER" 2>/dev/null || break
    sleep 0.1
  done
  [ "$(wc -l <"$number")" -ge 1 ] || { echo "skip: Xvfb did not start"; exit 77; }
  export DISPLAY=":$(head -1 "$number")"
  unset WAYLAND_DISPLAY
  export SDL_VIDEODRIVER=x11
}

# xdotool searches by extended regular expression: a title with \ or . must
# match as written.
xw_title_pattern() {
  printf '^%s$' "$(printf '%s' "$1" | sed 's/[][\.*^$(){}+?|/]/\\&/g')"
}

# Prints the id of the mapped window titled exactly TITLE, once there is one.
xw_await_window() {
  local pattern id _
  pattern=$(xw_title_pattern "$1")
  for _ in $(seq "$XW_TRIES"); do
    id=$(xdotool search --onlyvisible --name "$pattern" 2>/dev/null | head -1)
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.1
  done
  return 1
}

xw_title() {
  LC_ALL=C.UTF-8 xdotool getwindowname "$1" 2>/dev/null
}

xw_focus() {
  xdotool windowfocus --sync "$1" 2>/dev/null
}

# The window's contents as the server shows them.
xw_shot() {
  rm -f "$2"
  import -silent -window "$1" "png:$2" 2>/dev/null
}

# WIDTH HEIGHT of a picture file.
xw_size() {
  identify -format '%w %h' "$1" 2>/dev/null
}

# The number of pixels in which two pictures of the same size differ; the
# pictures' sizes when they are not the same size.
xw_difference() {
  local a b
  a=$(xw_size "$1") b=$(xw_size "$2")
  if [ "$a" != "$b" ]; then
    echo "size $a, expected $b"
    return
  fi
  compare -metric AE "$1" "$2" null: 2>&1
}

# The bottom WIDTH x HEIGHT of a window's shot: the client area under the
# menu bar, which is what the headless screen's "shot" writes.
xw_client_part() {
  local size
  read -r -a size < <(xw_size "$2")
  convert "$1" -gravity SouthWest -crop "${size[0]}x${size[1]}+0+0" +repage "png:$3" 2>/dev/null
}

# Waits until WINDOW shows WANT (a PNG) and bears TITLE (if not empty).
# PART is "client" to compare the client area, "window" for all of it,
# or "scaled-client N" and "scaled-window N" for a window at scale N.
# The last shot is kept beside WANT as *.seen.png.
xw_await_same() {
  local window="$1" want="$2" title="$3" part="$4" scale="${5:-1}"
  local seen="${want%.png}.seen.png" expected="$want" difference="no shot" got _
  if [ "$scale" -gt 1 ]; then
    expected="${want%.png}.x$scale.png"
    convert "$want" -sample "$((scale * 100))%" "png:$expected"
  fi
  for _ in $(seq "$XW_TRIES"); do
    got=$(xw_title "$window")
    if [ -n "$title" ] && [ "$got" != "$title" ]; then
      difference="title \"$got\", expected \"$title\""
      sleep 0.1
      continue
    fi
    if xw_shot "$window" "$seen.full"; then
      if [ "$part" = client ]; then
        xw_client_part "$seen.full" "$expected" "$seen"
      else
        mv "$seen.full" "$seen"
      fi
      difference=$(xw_difference "$seen" "$expected")
      [ "$difference" = 0 ] && return 0
      difference="$difference pixels differ"
    fi
    sleep 0.1
  done
  xw_fail "$(basename "$want"): $difference"
  return 1
}

# The close box: what a window manager sends when it is clicked, the
# WM_DELETE_WINDOW message of the window's WM_PROTOCOLS.
xw_close_box() {
  python3 "$XW_HERE/close_box.py" "$1"
}

# Waits for the program to end; its exit status, or 124 when it did not.
xw_await_exit() {
  local _
  for _ in $(seq "$XW_TRIES"); do
    kill -0 "$XW_APP" 2>/dev/null || break
    sleep 0.1
  done
  if kill -0 "$XW_APP" 2>/dev/null; then
    return 124
  fi
  local status=0
  wait "$XW_APP" || status=$?
  XW_APP=""
  return "$status"
}

# Shared by the scripts that run quilvo in a real X window: an Xvfb server of
# the script's own, the program's windows found by title, screenshots, pixel
# comparisons, and scenarios played twice, on the headless screen through
# quilvo-script and in the real window through xdotool.
#
# Xvfb runs no window manager unless a script starts one (openbox), so
# the scripts give the input focus themselves where a window manager would
# when a window maps; with XW_FOCUS=0 they leave it to the program and the
# window manager, as a user who only types does. Every wait is bounded. Source this file after setting XW_WORK to a fresh folder and
# XW_QUILVO to the quilvo executable (XW_SCRIPT, quilvo-script, defaults to
# the one beside it). XW_PREFS, when set, is the [Prefs] section both runs
# start with, one KEY=VALUE a line.
#
# A scenario is a function, `scenario`, that prints steps in quilvo-script's
# words (key, type, click, dblclick, drag, close) and checks:
#   same TITLE        the main window shows what the headless screen showed
#                     (its client area) and bears TITLE
#   samedialog TITLE  the dialog titled TITLE shows what the headless one did
#   samepopup TITLE   the same for a menu's pop-up, which is not focused: the
#                     keyboard stays with the window that has it
#   windows TITLE N   N windows titled TITLE are shown (a box gone, say)
#   menubar WIDTH     the main window's menu bar is drawn to its right edge
#   onscreen          the window last checked (main or dialog), frame and
#                     caption included, starts inside the screen
#   manager WHAT      openbox starts, stops, crashes or replaces itself (start,
#                     stop, crash, replace; keep does nothing) while the
#                     program runs
#   activate          the user brings the main window to the front, as by a
#                     click on its caption (the window manager, if any, does)
# Coordinates are the main window's client coordinates, as in quilvo-script.

XW_HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
XW_SERVER=""
XW_APP=""
XW_WAIT=${XW_WAIT:-20} # seconds that one wait for the window may take
XW_FAILED=0
XW_SCALE=1
XW_MENU_BAR=0
XW_MAIN=""
XW_TARGET=""
XW_SHOTS="$XW_WORK/shots"
# A trash of the run's own: Delete never touches the machine's.
export XDG_DATA_HOME="$XW_WORK/.local/share"
XW_FOCUS=${XW_FOCUS:-1}

# Exits 77 (skip) unless every tool is installed.
xw_need() {
  local tool
  for tool in "$@"; do
    command -v "$tool" >/dev/null || { echo "skip: $tool is not installed"; exit 77; }
  done
}

xw_stop_program() {
  [ -n "$XW_APP" ] && kill "$XW_APP" 2>/dev/null && wait "$XW_APP" 2>/dev/null
  XW_APP=""
}

XW_WM=""

xw_cleanup() {
  xw_stop_program
  [ -n "$XW_WM" ] && kill "$XW_WM" 2>/dev/null && wait "$XW_WM" 2>/dev/null
  XW_WM=""
  [ -n "$XW_SERVER" ] && kill "$XW_SERVER" 2>/dev/null && wait "$XW_SERVER" 2>/dev/null
  XW_SERVER=""
  # What a failed run saw stays for a look.
  if [ "$XW_FAILED" -eq 0 ] && [ -z "${XW_KEEP:-}" ]; then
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
  local number="$XW_WORK/display-number" _
  : >"$number"
  Xvfb -displayfd 3 -screen 0 "${1}x24" -nolisten tcp -noreset 3>"$number" >/dev/null 2>&1 &
  XW_SERVER=$!
  for _ in $(seq 100); do
    [ "$(wc -l <"$number")" -ge 1 ] && break # the number and its newline: it accepts clients
    kill -0 "$XW_SERVER" 2>/dev/null || break
    sleep 0.1
  done
  [ "$(wc -l <"$number")" -ge 1 ] || { echo "skip: Xvfb did not start"; exit 77; }
  DISPLAY=":$(head -1 "$number")"
  export DISPLAY
  unset WAYLAND_DISPLAY
  export SDL_VIDEODRIVER=x11
}

# The window that the running window manager names itself on; empty when
# there is none (the root window keeps the name of one that ended).
xw_window_manager_window() {
  local id
  id=$(xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | sed -n 's/.*window id # //p')
  [ -n "$id" ] && xprop -id "$id" _NET_SUPPORTING_WM_CHECK >/dev/null 2>&1 && echo "$id"
}

# Whether WINDOW is framed: a window manager made it a child of a frame.
xw_framed() {
  local tree parent root
  tree=$(xwininfo -children -id "$1" 2>/dev/null)
  root=$(echo "$tree" | sed -n 's/^ *Root window id: \(0x[0-9a-f]*\).*/\1/p')
  parent=$(echo "$tree" | sed -n 's/^ *Parent window id: \(0x[0-9a-f]*\).*/\1/p')
  [ -n "$parent" ] && [ "$parent" != "$root" ]
}

# Starts openbox on the server (with ARGS) and waits until it manages the
# screen, and the main window if the program runs; false if it did not.
xw_start_window_manager() {
  local old end=$((SECONDS + XW_WAIT))
  old=$(xw_window_manager_window)
  openbox --sm-disable "$@" >>"$XW_WORK/openbox.log" 2>&1 &
  XW_WM=$!
  while [ "$SECONDS" -le "$end" ] && kill -0 "$XW_WM" 2>/dev/null; do
    local now
    now=$(xw_window_manager_window)
    if [ -n "$now" ] && [ "$now" != "$old" ] && { [ -z "$XW_APP" ] || xw_framed "$XW_MAIN"; }; then
      return 0
    fi
    sleep 0.1
  done
  return 1
}

# Ends openbox, with SIGNAL (TERM by default; KILL is a crash).
xw_stop_window_manager() {
  [ -n "$XW_WM" ] && kill -"${1:-TERM}" "$XW_WM" 2>/dev/null && wait "$XW_WM" 2>/dev/null
  XW_WM=""
}

# A new openbox takes the screen over from the running one, which ends.
xw_replace_window_manager() {
  local old="$XW_WM" end=$((SECONDS + XW_WAIT))
  xw_start_window_manager --replace || return 1
  while [ "$SECONDS" -le "$end" ] && kill -0 "$old" 2>/dev/null; do
    sleep 0.1
  done
  ! kill -0 "$old" 2>/dev/null && wait "$old" 2>/dev/null
  return 0
}

# The "manager" step.
xw_change_window_manager() {
  case "$1" in
  start) xw_start_window_manager || { xw_fail "openbox did not start"; return 1; } ;;
  stop | crash)
    xw_stop_window_manager "$([ "$1" = crash ] && echo KILL)"
    if xw_framed "$XW_MAIN"; then
      xw_fail "the main window is still framed after openbox ended"
      return 1
    fi
    ;;
  replace) xw_replace_window_manager || { xw_fail "openbox did not replace itself"; return 1; } ;;
  keep) ;;
  *)
    xw_fail "no window manager change: $1"
    return 1
    ;;
  esac
}

xw_stop_server() {
  xw_stop_program
  xw_stop_window_manager
  [ -n "$XW_SERVER" ] && kill "$XW_SERVER" 2>/dev/null && wait "$XW_SERVER" 2>/dev/null
  XW_SERVER=""
}

# xdotool searches by extended regular expression: a title with \ or . must
# match as written.
xw_title_pattern() {
  printf '^%s$' "$(printf '%s' "$1" | sed 's/[][\.*^$(){}+?|/]/\\&/g')"
}

# Prints the id of the mapped window titled exactly TITLE, once there is one.
xw_await_window() {
  local pattern id end=$((SECONDS + XW_WAIT))
  pattern=$(xw_title_pattern "$1")
  while [ "$SECONDS" -le "$end" ]; do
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
  [ "$XW_FOCUS" = 1 ] || return 0
  xdotool windowfocus --sync "$1" 2>/dev/null
}

# WIDTH HEIGHT of a picture file.
xw_size() {
  identify -format '%w %h' "$1" 2>/dev/null
}

# How many pixels two pictures differ in, or how their sizes differ.
xw_difference() {
  local a b
  a=$(xw_size "$1") b=$(xw_size "$2")
  if [ "$a" != "$b" ]; then
    echo "size $a, expected $b"
    return
  fi
  echo "$(compare -metric AE "$1" "$2" null: 2>&1) pixels differ"
}

# Waits until WINDOW shows WANT (a PNG) and bears TITLE (when not empty).
# PART is "client" to compare the client area (the bottom of the window,
# under the menu bar, which is what the headless screen's "shot" writes),
# "window" for all of it; at a SCALE above 1, WANT is first enlarged with
# every pixel repeated. With SAVE, the whole window's shot is kept there.
# Pixels are compared as raw bytes, which is quick enough to poll; after a
# failure the last shot stays beside WANT as *.seen.png.
xw_await_same() {
  local window="$1" want="$2" title="$3" part="$4" scale="${5:-1}" save="${6:-}"
  local base="${want%.png}.seen" crop=() size difference="no shot" got end=$((SECONDS + XW_WAIT))
  read -r -a size < <(xw_size "$want")
  convert "$want" -sample "$((scale * 100))%" "rgb:$base.want.rgb"
  if [ "$part" = client ]; then
    crop=(-gravity SouthWest -crop "$((size[0] * scale))x$((size[1] * scale))+0+0" +repage)
  fi
  while [ "$SECONDS" -le "$end" ]; do
    if [ -n "$XW_APP" ] && ! kill -0 "$XW_APP" 2>/dev/null; then
      difference="the program ended"
      break
    fi
    got=$(xw_title "$window")
    if [ -n "$title" ] && [ "$got" != "$title" ]; then
      difference="title \"$got\", expected \"$title\""
      sleep 0.1
      continue
    fi
    rm -f "$base.xwd"
    if xwd -silent -id "$window" >"$base.xwd" 2>/dev/null &&
      convert "$base.xwd" "${crop[@]}" "rgb:$base.rgb" 2>/dev/null; then
      if cmp -s "$base.rgb" "$base.want.rgb"; then
        [ -n "$save" ] && convert "$base.xwd" "png:$save"
        rm -f "$base.xwd" "$base.rgb" "$base.want.rgb"
        return 0
      fi
      difference=""
    fi
    sleep 0.1
  done
  if [ -z "$difference" ] && [ -s "$base.xwd" ]; then
    convert "$base.xwd" "${crop[@]}" "png:$base.png"
    convert "$want" -sample "$((scale * 100))%" "png:$base.want.png"
    difference=$(xw_difference "$base.png" "$base.want.png")
  fi
  xw_fail "$(basename "$want") at scale $scale: $difference"
  return 1
}

# The close box: what a window manager sends when it is clicked, the
# WM_DELETE_WINDOW message of the window's WM_PROTOCOLS.
xw_close_box() {
  python3 "$XW_HERE/close_box.py" "$1"
}

# Waits for the program to end; its exit status, or 124 when it did not.
xw_await_exit() {
  local status=0 end=$((SECONDS + XW_WAIT))
  while [ "$SECONDS" -le "$end" ]; do
    kill -0 "$XW_APP" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$XW_APP" 2>/dev/null && return 124
  wait "$XW_APP" || status=$?
  XW_APP=""
  return "$status"
}

xw_write_prefs() {
  mkdir -p "$1"
  [ -n "${XW_PREFS:-}" ] && printf '[Prefs]\n%s\n' "$XW_PREFS" >"$1/quilvo.ini"
  return 0
}

# The scenario as a quilvo-script script run in TREE (which holds drive c:),
# starting in c:\pics with the command tail XW_TAIL; each check writes its
# shot to $XW_SHOTS/NN.png.
xw_headless_script() {
  local tree="$1" n=0 line
  echo "windir $tree/windows-headless"
  echo "drive c $tree/c"
  echo "cwd c:\\pics"
  echo "start ${XW_TAIL:-}"
  while IFS= read -r line; do
    case "$line" in
    "same "*)
      n=$((n + 1))
      printf 'settle\nexpect title %s\nshot %s/%02d.png\n' "${line#same }" "$XW_SHOTS" "$n"
      ;;
    "samedialog "* | "samepopup "*)
      n=$((n + 1))
      printf 'settle\nexpect dialog %s\nshot %s/%02d.png dialog\n' "${line#same* }" \
        "$XW_SHOTS" "$n"
      ;;
    close) printf 'close\nexpect exit 0\n' ;;
    "windows "*)
      # The headless screen shows one window of a title at a time.
      local title="${line#windows }"
      if [ "${title##* }" -eq 0 ]; then
        echo "expect nodialog"
      else
        printf 'expect dialog %s\n' "${title% *}"
      fi
      ;;
    onscreen | activate | "manager "*) ;;
    "menubar "*)
      # The bar's last column: its grey, over its black bottom line.
      printf 'expect pixel %s -3 C0C0C0\nexpect pixel %s -1 000000\n' \
        $((${line#menubar } - 1)) $((${line#menubar } - 1))
      ;;
    *) echo "$line" ;;
    esac
  done < <(scenario)
}

# Plays the scenario on the headless screen in TREE; false if a check failed.
xw_play_headless() {
  local tree="$1"
  mkdir -p "$XW_SHOTS"
  xw_write_prefs "$tree/windows-headless"
  xw_headless_script "$tree" >"$XW_WORK/headless.qs"
  local runner="${XW_SCRIPT:-$(dirname "$XW_QUILVO")/quilvo-script}"
  "$runner" "$XW_WORK/headless.qs" >"$XW_WORK/headless.log" 2>&1 && return 0
  cat "$XW_WORK/headless.log"
  xw_fail "the headless run of the scenario failed"
  return 1
}

# Starts quilvo in TREE/c/pics (drive c: at TREE/c) at SCALE, with XW_TAIL
# as its argument; waits for its window, titled TITLE, and gives it the
# focus. The client area's size is the headless run's (its first shot, or
# XW_CLIENT_SHOT when the scenario's first check is not the main window).
xw_start_program() {
  local tree="$1" title="$3" geometry client
  XW_SCALE="$2"
  xw_write_prefs "$tree/windows"
  printf '[display]\nscale=%s\n[drives]\nc=%s\n' "$XW_SCALE" "$tree/c" >"$tree/windows/system.ini"
  (cd "$tree/c/pics" && QUILVO_WINDIR="$tree/windows" exec "$XW_QUILVO" ${XW_TAIL:+"$XW_TAIL"}) \
    >"$tree/quilvo.log" 2>&1 &
  XW_APP=$!
  XW_MAIN=$(xw_await_window "$title") || { xw_fail "no window titled $title"; return 1; }
  XW_TARGET=$XW_MAIN
  read -r -a client < <(xw_size "${XW_CLIENT_SHOT:-$XW_SHOTS/01.png}")
  read -r -a geometry < <(xdotool getwindowgeometry "$XW_MAIN" |
    sed -n 's/.*Geometry: \([0-9]*\)x\([0-9]*\).*/\1 \2/p')
  XW_MENU_BAR=$((geometry[1] / XW_SCALE - client[1]))
  if [ "${geometry[0]}" != $((client[0] * XW_SCALE)) ] || [ "$XW_MENU_BAR" -le 0 ] ||
    [ $((geometry[1] % XW_SCALE)) -ne 0 ]; then
    xw_fail "at scale $XW_SCALE the window is ${geometry[0]}x${geometry[1]}" \
      "for a client area of ${client[0]}x${client[1]}"
    return 1
  fi
  xw_focus "$XW_MAIN"
}

# quilvo-script's key names as X key names.
xw_x_key() {
  case "$1" in
  Alt) echo Alt_L ;;
  Back) echo BackSpace ;;
  Space) echo space ;;
  Enter) echo Return ;;
  *) echo "$1" ;;
  esac
}

# Client coordinates to the window's own pixels: the last of the scale x
# scale pixels that show the point, so a mouse that is mapped back one
# pixel wrong hits the neighbour.
xw_window_x() { echo $((XW_SCALE * $1 + XW_SCALE - 1)); }
xw_window_y() { echo $((XW_SCALE * ($1 + XW_MENU_BAR) + XW_SCALE - 1)); }

xw_drag() {
  local x1=$1 y1=$2 x2=$3 y2=$4 k moves=()
  for k in 1 2 3 4 5 6 7 8; do
    moves+=(mousemove --window "$XW_MAIN" "$(xw_window_x $((x1 + (x2 - x1) * k / 8)))"
      "$(xw_window_y $((y1 + (y2 - y1) * k / 8)))" sleep 0.02)
  done
  xdotool mousemove --window "$XW_MAIN" "$(xw_window_x "$x1")" "$(xw_window_y "$y1")" sleep 0.05 \
    mousedown 1 sleep 0.05 "${moves[@]}" mouseup 1
}

# One step in the real window. With REFERENCE (a folder of whole-window
# shots at scale 1) the whole window must also equal those, enlarged; with
# SAVE the whole-window shots are kept there.
xw_real_step() {
  local line="$1" reference="${2:-}" save="${3:-}" words want
  read -r -a words <<<"$line"
  case "${words[0]}" in
  same)
    XW_STEP=$((XW_STEP + 1))
    XW_TARGET=$XW_MAIN
    want=$(printf '%02d.png' "$XW_STEP")
    # The scale-1 window matched the headless client area, so matching it
    # enlarged matches that too.
    if [ -n "$reference" ]; then
      xw_await_same "$XW_MAIN" "$reference/$want" "${line#same }" window "$XW_SCALE"
    else
      xw_await_same "$XW_MAIN" "$XW_SHOTS/$want" "${line#same }" client "$XW_SCALE" \
        "${save:+$save/$want}"
    fi
    ;;
  samedialog)
    XW_STEP=$((XW_STEP + 1))
    XW_TARGET=$(xw_await_window "${line#samedialog }") ||
      { xw_fail "no dialog titled ${line#samedialog }"; return 1; }
    xw_focus "$XW_TARGET"
    xw_await_same "$XW_TARGET" "$(printf '%s/%02d.png' "$XW_SHOTS" "$XW_STEP")" "" window \
      "$XW_SCALE"
    ;;
  samepopup)
    XW_STEP=$((XW_STEP + 1))
    local popup
    popup=$(xw_await_window "${line#samepopup }") ||
      { xw_fail "no pop-up titled ${line#samepopup }"; return 1; }
    xw_await_same "$popup" "$(printf '%s/%02d.png' "$XW_SHOTS" "$XW_STEP")" "" window "$XW_SCALE"
    ;;
  key)
    xw_focus "$XW_TARGET"
    xdotool key --repeat "${words[2]:-1}" --delay 20 "$(xw_x_key "${words[1]}")"
    ;;
  windows) xw_await_count "${line#windows }" ;;
  menubar) xw_check_menu_bar "${words[1]}" ;;
  onscreen) xw_check_on_screen "$XW_TARGET" ;;
  manager) xw_change_window_manager "${words[1]}" ;;
  activate) xdotool windowactivate --sync "$XW_MAIN" 2>/dev/null ;;
  resize)
    xdotool windowsize "$XW_MAIN" $((words[1] * XW_SCALE)) \
      $(((words[2] + XW_MENU_BAR) * XW_SCALE))
    ;;
  type)
    xw_focus "$XW_TARGET"
    xdotool type --delay 40 "${line#type }"
    ;;
  click)
    xdotool mousemove --window "$XW_MAIN" "$(xw_window_x "${words[1]}")" \
      "$(xw_window_y "${words[2]}")" click 1
    ;;
  dblclick)
    xdotool mousemove --window "$XW_MAIN" "$(xw_window_x "${words[1]}")" \
      "$(xw_window_y "${words[2]}")" click --repeat 2 --delay 80 1
    ;;
  drag) xw_drag "${words[@]:1}" ;;
  close)
    xw_close_box "$XW_MAIN"
    local status=0
    xw_await_exit || status=$?
    [ "$status" -eq 0 ] && return 0
    xw_fail "the close box ended the program with status $status"
    return 1
    ;;
  *)
    xw_fail "no real-window step for: $line"
    return 1
    ;;
  esac
}

# "TITLE N": waits until N shown windows bear TITLE.
xw_await_count() {
  local count="${1##* }" title="${1% *}" pattern end=$((SECONDS + XW_WAIT))
  pattern=$(xw_title_pattern "$title")
  while [ "$SECONDS" -le "$end" ]; do
    [ "$(xdotool search --onlyvisible --name "$pattern" 2>/dev/null | wc -l)" -eq "$count" ] &&
      return 0
    sleep 0.1
  done
  xw_fail "not $count windows titled $title"
  return 1
}

# The menu bar of the main window, WIDTH client pixels wide: its last
# column is the bar's grey above its black line, and "Help" is drawn in
# its right end, so it was painted to the new width.
xw_check_menu_bar() {
  local width="$1" bar=$((XW_MENU_BAR * XW_SCALE)) x end=$((SECONDS + XW_WAIT)) shot
  shot="$XW_WORK/menubar"
  x=$((width * XW_SCALE - 1))
  while [ "$SECONDS" -le "$end" ]; do
    if xwd -silent -id "$XW_MAIN" >"$shot.xwd" 2>/dev/null &&
      convert "$shot.xwd" -crop "${x}x${bar}+0+0" +repage "png:$shot.png" 2>/dev/null; then
      local grey ink
      grey=$(convert "$shot.xwd" -format "%[hex:p{$x,$((2 * XW_SCALE))}]" info: 2>/dev/null)
      ink=$(convert "$shot.png" -crop "$((60 * XW_SCALE))x$((bar - XW_SCALE))+$((x - 60 * XW_SCALE))+0" \
        -format '%[fx:minima.r]' info: 2>/dev/null)
      [ "$grey" = C0C0C0 ] && [ "$ink" = 0 ] && return 0
    fi
    sleep 0.1
  done
  xw_fail "the menu bar is not drawn to x $x (grey ${grey:-?}, ink ${ink:-?})"
  return 1
}

# The window's frame (what a window manager adds above and left of it
# included) starts inside the screen: its caption can be reached.
xw_check_on_screen() {
  local x y extents left=0 top=0
  x=$(xwininfo -id "$1" 2>/dev/null | sed -n 's/.*Absolute upper-left X: *//p')
  y=$(xwininfo -id "$1" 2>/dev/null | sed -n 's/.*Absolute upper-left Y: *//p')
  extents=$(xprop -id "$1" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/.*= *//p')
  if [ -n "$extents" ]; then
    left=$(echo "$extents" | cut -d, -f1 | tr -d ' ')
    top=$(echo "$extents" | cut -d, -f3 | tr -d ' ')
  fi
  if [ -z "$x" ] || [ $((x - left)) -lt 0 ] || [ $((y - top)) -lt 0 ]; then
    xw_fail "window $1 at ${x:-?},${y:-?} with a frame of $left,$top is not on the screen"
    return 1
  fi
}

# Plays the scenario in the running program's window; false at the first
# step that failed. XW_STEP counts the checks.
xw_play_real() {
  local line
  XW_STEP=0
  while IFS= read -r line; do
    xw_real_step "$line" "${1:-}" "${2:-}" || return 1
  done < <(scenario)
}

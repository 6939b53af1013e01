#!/usr/bin/env bash
# A menu's pop-up in a real window, without a window manager and under
# openbox: a window of its own that shows what the headless one does, and
# stands where a combo box's list would: right below its item of the bar
# (File's at the window's left edge, Help's reaching past its right edge);
# below the bottom edge of a window lower than the pop-up, whole (where no
# window manager keeps the window's least size); and above the bar when the
# window's bar lies near the screen's bottom edge, on the screen.
# Usage: menu_popup.sh QUILVO
set -u
XW_QUILVO="$1"
XW_WORK=$(mktemp -d /tmp/quilvo-popup-XXXXXX)
source "$(dirname "$0")/xwindow.bash"
trap xw_cleanup EXIT
xw_need Xvfb xdotool xwd xwininfo convert compare identify python3 openbox

screen_height=1024

# A step of the real window only (the headless screen has no places).
real() {
  [ "${MODE:-}" = real ] && echo "$*"
  return 0
}

scenario() {
  echo 'same c:\pics\..'
  echo 'key alt+f'
  echo 'samepopup File'
  real popup below File
  echo 'key Escape'
  echo 'key Escape'
  echo 'same c:\pics\..'
  echo 'click 775 -10'
  echo 'samepopup Help'
  real popup right Help
  echo 'key Escape'
  echo 'key Escape'
  if [ "$manager" = none ]; then
    echo 'resize 800 10'
    echo 'key alt+f'
    echo 'samepopup File'
    real popup past File
    echo 'key Escape'
    echo 'key Escape'
  fi
  real bottom
  echo 'key alt+f'
  echo 'samepopup File'
  real popup above File
  echo 'key Escape'
  echo 'key Escape'
  echo 'close'
}

# X Y WIDTH HEIGHT of a window on the screen.
geometry() {
  xwininfo -id "$1" 2>/dev/null | sed -n 's/.*Absolute upper-left [XY]: *//p; s/.*\(Width\|Height\): *//p' |
    tr '\n' ' '
}

# "popup WHERE TITLE": the pop-up's place against the main window.
check_popup() {
  local where="$1" title="$2" popup p m bar=$((XW_MENU_BAR * XW_SCALE))
  popup=$(xw_await_window "$title") || { xw_fail "no pop-up titled $title"; return 1; }
  read -r -a p < <(geometry "$popup")
  read -r -a m < <(geometry "$XW_MAIN")
  local seen="pop-up at ${p[*]}, main window at ${m[*]}, bar $bar"
  case "$where" in
  below) [ "${p[0]}" -eq "${m[0]}" ] && [ "${p[1]}" -eq $((m[1] + bar)) ] ;;
  right) [ "${p[1]}" -eq $((m[1] + bar)) ] && [ "${p[0]}" -gt $((m[0] + m[2] / 2)) ] &&
    [ $((p[0] + p[2])) -gt $((m[0] + m[2])) ] ;;
  past) [ "${p[1]}" -eq $((m[1] + bar)) ] && [ $((p[1] + p[3])) -gt $((m[1] + m[3])) ] ;;
  above) [ "${p[0]}" -eq "${m[0]}" ] && [ $((p[1] + p[3])) -eq "${m[1]}" ] && [ "${p[1]}" -ge 0 ] ;;
  esac || { xw_fail "$title's pop-up is not $where: $seen"; return 1; }
}

# The main window moved down until File's pop-up (the headless run's first
# pop-up shot) has no room below the bar; a window manager may keep it a
# little higher than asked.
move_to_bottom() {
  local m size end=$((SECONDS + XW_WAIT)) bar=$((XW_MENU_BAR * XW_SCALE))
  read -r -a size < <(xw_size "$XW_SHOTS/02.png")
  read -r -a m < <(geometry "$XW_MAIN")
  xdotool windowmove "$XW_MAIN" "${m[0]}" $((screen_height - bar))
  while [ "$SECONDS" -le "$end" ]; do
    read -r -a m < <(geometry "$XW_MAIN")
    [ $((m[1] + bar + size[1] * XW_SCALE)) -gt "$screen_height" ] && return 0
    sleep 0.1
  done
  xw_fail "the main window is at ${m[*]}: File's pop-up still fits below its bar"
  return 1
}

play_real() {
  local line
  XW_STEP=0
  while IFS= read -r line; do
    case "$line" in
    "popup "*) check_popup ${line#popup } || return 1 ;;
    bottom) move_to_bottom || return 1 ;;
    *) xw_real_step "$line" || return 1 ;;
    esac
  done < <(MODE=real scenario)
}

mkdir -p "$XW_WORK/tree/c/pics" "$XW_WORK/tree/windows" "$XW_WORK/tree/windows-headless"
passed=0
xw_start_server 1280x$screen_height
for manager in none openbox; do
  XW_SHOTS="$XW_WORK/shots-$manager"
  xw_play_headless "$XW_WORK/tree" || exit 1
  if [ "$manager" = openbox ]; then
    xw_start_window_manager || { xw_fail "openbox did not start"; exit 1; }
  fi
  xw_start_program "$XW_WORK/tree" 1 'c:\pics\..' && play_real || exit 1
  passed=$((passed + 1))
  echo "window manager $manager: $XW_STEP pop-ups and screens the same, each in its place"
done
[ "$XW_FAILED" -eq 0 ] || exit 1
echo "$passed passed, 0 failed"

#!/usr/bin/env bash
# The window system under real use, in a real window without a window
# manager and under openbox, each step compared with the headless screen:
# the keyboard after the help window closes (no click in between), a resize
# that repaints the menu bar and the client area whole, the Open dialog
# drawn again after its message box, and the About box; then at scale 2 on
# a 1600 x 1000 screen, the main window and the About box placed with their
# captions on the screen. Usage: window_system.sh QUILVO
set -u
XW_QUILVO="$1"
XW_WORK=$(mktemp -d /tmp/quilvo-system-XXXXXX)
source "$(dirname "$0")/xwindow.bash"
trap xw_cleanup EXIT
xw_need Xvfb xdotool xwd xwininfo xprop convert compare identify python3 openbox

# After Escape the help window is gone, and the keys go wherever the
# program put the focus: the script focuses nothing before "key Down". A
# resize puts the selection back on the first entry and keeps the title.
scenario() {
  cat <<EOF2
same c:\\pics\\..
key Alt
key h
key c
samedialog Quilvo Help - Quilvo
key Escape
windows Quilvo Help - Quilvo 0
key Down
same c:\\pics\\sub
resize 1200 800
same c:\\pics\\sub
menubar 1200
key alt+f
key o
samedialog Open
key Back 40
type zzz.jpg
key Return
windows Open 2
key Return
windows Open 1
samedialog Open
key Escape
windows Open 0
key alt+h
key a
samedialog About Quilvo 1.1
key Return
same c:\\pics\\sub
close
EOF2
}

make_tree() {
  mkdir -p "$1/c/pics/sub" "$1/windows" "$1/windows-headless"
  convert -size 400x300 gradient:red-blue "$1/c/pics/a.jpg"
}

# Plays the scenario on a new server of SIZE at SCALE, first without a
# window manager, then under openbox.
passed=0
play_both_ways() {
  local size="$1" scale="$2" manager
  xw_stop_server
  xw_start_server "$size"
  for manager in none openbox; do
    if [ "$manager" = openbox ]; then
      xw_start_window_manager || { xw_fail "openbox did not start"; return 1; }
    fi
    xw_start_program "$XW_WORK/tree" "$scale" 'c:\pics\..' && xw_play_real || return 1
    passed=$((passed + 1))
    echo "scale $scale, window manager $manager: $XW_STEP checks the same"
  done
}

make_tree "$XW_WORK/tree" || { echo "skip: ImageMagick cannot write the pictures"; exit 77; }
xw_play_headless "$XW_WORK/tree" || exit 1
# Tall enough for the enlarged window below the place it was centred at.
play_both_ways 1600x1200 1
[ "$XW_FAILED" -eq 0 ] || exit 1

# Scale 2: the main window is taller than the screen; its top stays on it.
# Its own pixels are not compared here: most of it is off the screen, where
# Xvfb keeps none.
scenario() {
  cat <<EOF2
onscreen
key alt+h
key a
samedialog About Quilvo 1.1
onscreen
key Return
close
EOF2
}
XW_CLIENT_SHOT="$XW_SHOTS/01.png"
XW_SHOTS="$XW_WORK/shots-2"
xw_play_headless "$XW_WORK/tree" || exit 1
play_both_ways 1600x1000 2
[ "$XW_FAILED" -eq 0 ] || exit 1
echo "$passed passed, 0 failed"

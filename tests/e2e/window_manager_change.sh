#!/usr/bin/env bash
# The window manager changes while quilvo runs: openbox starts after it,
# ends or dies under it, or replaces itself. The windows made before and after stay
# shown, each as the headless screen draws it, with their captions on the
# screen, and the keyboard keeps working with no window focused by the
# script: what the program and the window manager do with the focus is all
# there is, as for a user who only types. Usage: window_manager_change.sh QUILVO
set -u
XW_QUILVO="$1"
XW_WORK=$(mktemp -d /tmp/quilvo-manager-XXXXXX)
XW_FOCUS=0
source "$(dirname "$0")/xwindow.bash"
trap xw_cleanup EXIT
xw_need Xvfb xdotool xwd xwininfo xprop convert compare identify python3 openbox

# Help > Contents, shown again after the change; the Open dialog and its
# message box; the About box. "activate" is the user's click on the main
# window's caption: a window manager that starts focuses no window by
# itself.
scenario() {
  cat <<EOF2
same c:\\pics\\..
manager $AT_START
activate
key alt+h
key Return
samedialog Quilvo Help - Quilvo
onscreen
manager $IN_HELP
samedialog Quilvo Help - Quilvo
key Escape
windows Quilvo Help - Quilvo 0
key Down
same c:\\pics\\sub
key alt+f
key o
samedialog Open
onscreen
key Back 40
type zzz.jpg
key Return
windows Open 2
key Return
windows Open 1
key Escape
windows Open 0
key alt+h
key a
samedialog About Quilvo 1.1
onscreen
key Return
same c:\\pics\\sub
close
EOF2
}

mkdir -p "$XW_WORK/tree/c/pics/sub" "$XW_WORK/tree/windows" "$XW_WORK/tree/windows-headless"
convert -size 400x300 gradient:red-blue "$XW_WORK/tree/c/pics/a.jpg" ||
  { echo "skip: ImageMagick cannot write the pictures"; exit 77; }
AT_START=keep IN_HELP=keep
xw_play_headless "$XW_WORK/tree" || exit 1

# NAME, whether openbox runs when quilvo starts, the change after its
# start, the change while the help window is shown.
passed=0
play() {
  local name="$1" first="$2"
  AT_START="$3" IN_HELP="$4"
  xw_stop_server
  xw_start_server 1280x1024
  if [ "$first" = openbox ]; then
    xw_start_window_manager || { xw_fail "$name: openbox did not start"; return 1; }
  fi
  if xw_start_program "$XW_WORK/tree" 1 'c:\pics\..' && xw_play_real; then
    passed=$((passed + 1))
    echo "$name: $XW_STEP checks the same"
    return 0
  fi
  xw_fail "$name: failed at check ${XW_STEP:-0}"
  return 1
}

play "openbox starts after quilvo" none start keep
play "openbox ends under quilvo" openbox keep stop
play "openbox dies under quilvo" openbox keep crash
play "openbox starts after quilvo, then replaces itself" none start replace
[ "$XW_FAILED" -eq 0 ] || exit 1
echo "$passed passed, 0 failed"

#!/usr/bin/env bash
# One scenario twice: on the headless screen through quilvo-script, and in a
# real SDL window under Xvfb driven by xdotool as a person would (keys, typing,
# clicks, a double click, a drag, the menu by Alt and by the mouse, a dialog,
# the close box). After each step the window's title and its pixels must equal
# the headless run's exactly. Usage: window_same_as_headless.sh QUILVO
set -u
XW_QUILVO="$1"
XW_WORK=$(mktemp -d /tmp/quilvo-same-XXXXXX)
source "$(dirname "$0")/xwindow.bash"
trap xw_cleanup EXIT
xw_need Xvfb xdotool xwd convert compare identify python3

# The list's cells: the entries' rows, 14 pixels apart, and a point inside
# the name column.
row() { echo $((7 + 14 * $1)); }
list_x=540

# Escape after the picture finished leaves what is drawn; Right goes to the
# last entry of the only column; in the rename edit, which opens with the
# caret after the name, Home and Delete take the name's first letters before
# the new ones are typed.
scenario() {
  cat <<EOF
same c:\\pics\\..
key Down
key Down
same c:\\pics\\a_grad.bmp
key Down
same c:\\pics\\b_rose.gif
key Up
same c:\\pics\\a_grad.bmp
key Right
same c:\\pics\\old.bmp
key Left
same c:\\pics\\..
click $list_x $(row 4)
same c:\\pics\\c_logo.jpg
drag 300 400 120 250
same c:\\pics\\c_logo.jpg
key Escape
same c:\\pics\\c_logo.jpg
click $list_x $(row 5)
same c:\\pics\\d_rose.pcx
click $list_x $(row 6)
same c:\\pics\\e_icon.ico
click $list_x $(row 7)
key F2
key Home
key Delete
key Delete
key Delete
type new
same c:\\pics\\old.bmp
key Return
same c:\\pics\\new.bmp
dblclick $list_x $(row 1)
same c:\\pics\\sub\\..
key Return
same c:\\pics\\sub
key Alt
key Down
samepopup File
key Escape
key Escape
same c:\\pics\\sub
click 775 -10
samepopup Help
click 790 27
samedialog About Quilvo 1.1
key Return
same c:\\pics\\sub
close
EOF
}

make_pictures() {
  local pics="$1/c/pics"
  mkdir -p "$pics/sub"
  convert -size 120x90 gradient:red-blue "BMP3:$pics/a_grad.bmp" &&
    convert rose: "$pics/b_rose.gif" &&
    convert logo: -resize '700x700!' -quality 85 "$pics/c_logo.jpg" &&
    convert rose: -colors 256 "$pics/d_rose.pcx" &&
    convert rose: -resize '32x32!' "$pics/e_icon.ico" &&
    convert -size 40x30 xc:gold "BMP3:$pics/old.bmp" &&
    convert -size 50x50 xc:teal "BMP3:$pics/sub/inner.bmp"
}

make_pictures "$XW_WORK/headless" && make_pictures "$XW_WORK/real" ||
  { echo "skip: ImageMagick cannot write the pictures"; exit 77; }
xw_play_headless "$XW_WORK/headless" || exit 1
xw_start_server 1280x1024
xw_start_program "$XW_WORK/real" 1 'c:\pics\..' || exit 1
xw_play_real || exit 1

for tree in headless real; do
  [ -f "$XW_WORK/$tree/c/pics/new.bmp" ] && [ ! -e "$XW_WORK/$tree/c/pics/old.bmp" ] ||
    xw_fail "$tree: old.bmp was not renamed to new.bmp"
done
grep -q '^SortMode=0' "$XW_WORK/real/windows/quilvo.ini" 2>/dev/null ||
  xw_fail "quilvo.ini was not written at the end"
[ "$XW_FAILED" -eq 0 ] || exit 1
echo "$XW_STEP passed, 0 failed"

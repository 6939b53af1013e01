#!/usr/bin/env bash
# The scale setting of system.ini: at scale 1, 2 and 3 the real windows (the
# main window and a dialog) show the headless screen's pixels, each repeated
# scale x scale times without smoothing (the whole main window, menu bar
# included, equals the scale-1 window enlarged), and the mouse lands on the
# cell or the menu it points at: every click goes to the last screen pixel
# of its point, so a position mapped back to the neighbouring pixel selects
# another entry. Usage: window_scale.sh QUILVO
set -u
XW_QUILVO="$1"
XW_WORK=$(mktemp -d /tmp/quilvo-scale-XXXXXX)
source "$(dirname "$0")/xwindow.bash"
trap xw_cleanup EXIT
xw_need Xvfb xdotool xwd convert compare identify python3

# The entries' rows are 14 pixels high; the name column starts near x 520.
# Clicks one after another lie apart, or they would make a double click.
last_line_of_row() { echo $((14 * $1 + 13)); }
first_line_of_row() { echo $((14 * $1)); }

scenario() {
  cat <<EOF
same c:\\pics\\..
click 540 $(last_line_of_row 2)
same c:\\pics\\a_rose.gif
click 560 $(first_line_of_row 3)
same c:\\pics\\b_logo.jpg
drag 300 400 120 250
same c:\\pics\\b_logo.jpg
click 540 $(last_line_of_row 4)
same c:\\pics\\c_grad.bmp
dblclick 560 $(first_line_of_row 1)
same c:\\pics\\sub\\..
key Alt
key Down
samepopup File
key Escape
key Escape
same c:\\pics\\sub\\..
click 775 -10
samepopup Help
click 790 27
samedialog About Quilvo 1.1
key Return
same c:\\pics\\sub\\..
close
EOF
}

pics="$XW_WORK/tree/c/pics"
mkdir -p "$pics/sub" "$XW_WORK/window-1"
convert rose: "$pics/a_rose.gif" &&
  convert logo: -resize '700x700!' -quality 85 "$pics/b_logo.jpg" &&
  convert -size 90x60 gradient:yellow-navy "BMP3:$pics/c_grad.bmp" ||
  { echo "skip: ImageMagick cannot write the pictures"; exit 77; }

xw_play_headless "$XW_WORK/tree" || exit 1
xw_start_server 2560x1920
passed=0
for scale in 1 2 3; do
  if [ "$scale" -eq 1 ]; then
    reference="" save="$XW_WORK/window-1"
  else
    reference="$XW_WORK/window-1" save=""
  fi
  xw_start_program "$XW_WORK/tree" "$scale" 'c:\pics\..' &&
    xw_play_real "$reference" "$save" || break
  passed=$((passed + 1))
  echo "scale $scale: $XW_STEP screens the same"
done
[ "$XW_FAILED" -eq 0 ] || exit 1
echo "$passed passed, 0 failed"

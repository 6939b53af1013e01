#!/usr/bin/env bash
# When the X server goes away under it (the session ends), quilvo ends too,
# also from inside a dialog that has the keyboard, instead of waiting for
# the server for ever at 100% of a processor. Usage: display_gone.sh QUILVO
set -u
XW_QUILVO="$1"
XW_WORK=$(mktemp -d /tmp/quilvo-gone-XXXXXX)
source "$(dirname "$0")/xwindow.bash"
trap xw_cleanup EXIT
xw_need Xvfb xdotool xwd convert identify

mkdir -p "$XW_WORK/tree/c/pics" "$XW_WORK/shots"
convert rose: "$XW_WORK/tree/c/pics/rose.gif" || { echo "skip: ImageMagick cannot write"; exit 77; }
# No headless run tells the client area's size: it is the default one.
convert -size 800x600 xc:white "$XW_SHOTS/01.png"
# A teardown that waits for the gone server does so only now and then
# (it depends on what lies in memory), so the display goes away three times.
for round in 1 2 3; do
  xw_start_server 1280x1024
  xw_start_program "$XW_WORK/tree" 1 'c:\pics\..' || exit 1
  xw_real_step "click 775 -10"
  xw_real_step "click 790 27"
  dialog=$(xw_await_window "About Quilvo 1.1") || { xw_fail "no About dialog"; exit 1; }
  xw_focus "$dialog"
  xdotool key Tab
  sleep 0.3

  kill "$XW_SERVER"
  wait "$XW_SERVER" 2>/dev/null
  XW_SERVER=""
  status=0
  xw_await_exit || status=$?
  if [ "$status" -eq 124 ]; then
    xw_fail "round $round: quilvo still runs after its display went away"
    exit 1
  fi
done
echo "3 passed, 0 failed"

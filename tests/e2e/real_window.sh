#!/usr/bin/env bash
# The real window under Xvfb: quilvo opens with its menu bar, Alt+F opens
# the File menu, and e (the mnemonic of "&Exit") ends the program with 0.
# Usage: real_window.sh QUILVO_EXECUTABLE
set -u
quilvo="$1"
command -v Xvfb >/dev/null && command -v xdotool >/dev/null || { echo "Xvfb or xdotool missing"; exit 77; }
work=$(mktemp -d /tmp/quilvo-window-XXXXXX)
display_number=$(( 100 + $$ % 400 ))
cleanup() { kill "$xvfb" 2>/dev/null; [ -n "${app:-}" ] && kill "$app" 2>/dev/null; rm -rf "$work"; }
trap cleanup EXIT
Xvfb ":$display_number" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
export DISPLAY=":$display_number"
for _ in $(seq 50); do xdotool getmouselocation >/dev/null 2>&1 && break; sleep 0.1; done

mkdir -p "$work/windows" "$work/c/pictures"
printf '[drives]\nc=%s\n' "$work/c" > "$work/windows/system.ini"
export QUILVO_WINDIR="$work/windows"
cd "$work/c/pictures"
"$quilvo" &
app=$!

window=""
for _ in $(seq 100); do
  window=$(xdotool search --name 'c:\\pictures' 2>/dev/null | head -1)
  [ -n "$window" ] && break
  sleep 0.1
done
[ -n "$window" ] || { echo "FAIL: no window titled c:\\pictures..."; exit 1; }
title=$(xdotool getwindowname "$window")
echo "window title: $title"

# Xvfb runs no window manager: give the window the input focus directly.
xdotool windowfocus --sync "$window" 2>/dev/null
sleep 0.5
xdotool key alt+f
sleep 0.5
xdotool key e
for _ in $(seq 100); do kill -0 "$app" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$app" 2>/dev/null; then echo "FAIL: Alt+F, E did not end the program"; exit 1; fi
wait "$app"; status=$?
app=""
[ "$status" -eq 0 ] || { echo "FAIL: exit status $status"; exit 1; }
grep -q '^SortMode=0' "$work/windows/quilvo.ini" || { echo "FAIL: quilvo.ini not written"; exit 1; }
echo "1 passed, 0 failed"

#!/usr/bin/env bash
# `quilvo FOLDER`, started from another folder, lists FOLDER with its first
# entry selected; a folder with a space in its name, given as two words,
# is one path, as a file's is; a file stays the command tail (selected and
# shown); a folder outside every drive is named on standard error and the
# program starts all the same.
# Usage: start_folder.sh QUILVO
set -u
XW_WORK=$(mktemp -d /tmp/quilvo-folder-XXXXXX)
source "$(dirname "$0")/xwindow.bash"
trap xw_cleanup EXIT
xw_need Xvfb xdotool python3
XW_QUILVO="$1"

tree="$XW_WORK/tree"
mkdir -p "$tree/windows" "$tree/c/elsewhere" "$tree/c/pics/sub" "$tree/c/my pics" "$XW_WORK/outside"
: >"$tree/c/pics/b.txt"
: >"$tree/c/my pics/a.txt"
: >"$tree/c/elsewhere/z.txt"
printf '[drives]\nc=%s\n' "$tree/c" >"$tree/windows/system.ini"
xw_start_server 1024x768

# Starts quilvo in c:\elsewhere with ARGS; waits for the window titled TITLE
# and ends the program by its close box.
start_in_folder() {
  local title="$1" status=0
  shift
  (cd "$tree/c/elsewhere" && QUILVO_WINDIR="$tree/windows" exec "$XW_QUILVO" "$@") \
    >"$XW_WORK/quilvo.log" 2>&1 &
  XW_APP=$!
  XW_MAIN=$(xw_await_window "$title") || {
    xw_fail "quilvo $* shows no window titled $title"
    xw_stop_program
    return 1
  }
  xw_close_box "$XW_MAIN"
  xw_await_exit || status=$?
  [ "$status" -eq 0 ] || xw_fail "quilvo $* ended with status $status"
}

start_in_folder 'c:\pics\..' "$tree/c/pics"
start_in_folder 'c:\pics\..' ../pics
start_in_folder 'c:\my pics\..' "$tree/c/my" pics
start_in_folder 'c:\elsewhere\z.txt' z.txt
start_in_folder 'c:\elsewhere' "$XW_WORK/outside"
grep -q "outside lies on no drive" "$XW_WORK/quilvo.log" ||
  xw_fail "a folder on no drive went unreported: $(cat "$XW_WORK/quilvo.log")"
[ "$XW_FAILED" -eq 0 ] || exit 1
echo "5 passed, 0 failed"

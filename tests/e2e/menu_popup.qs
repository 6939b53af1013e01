# A menu's pop-up is a top-level window of its own, below its item of the
# bar: on a main window lower than the pop-up it is whole all the same,
# every item drawn, and the mouse chooses in it.
mkdir $TMP/c
drive c $TMP/c
cwd c:\
start
resize 800 10
key alt+F
expect dialog File
shot $TMP/file.png dialog
# Open, Preferences and Exit, one 18-pixel row each in a black frame:
# ink in every row, the frame's bottom line below the last.
sh test "$(identify -format %h file.png)" = 56
sh for y in 3 21 39; do test "$(convert file.png -crop 60x14+16+$y -format '%[fx:minima.r]' info:)" = 0 || exit 1; done
sh test "$(convert file.png -format '%[hex:p{70,55}]' info:)" = 000000
# Its own window: the main window's pixels are its own, none of the pop-up.
expect pixel 5 5 C0C0C0
key Escape
key Escape
expect nodialog
# A click on an item in the pop-up's window chooses it.
key alt+F
click dialog 20 28
expect dialog Preferences
key Return
expect nodialog
# A press on the bar, dragged down below the main window's edge onto an
# item, where the main window keeps the pointer, and released there.
drag 10 -10 20 28
expect dialog Preferences
key Return
expect nodialog
# Help's pop-up stands at the right end, below its item.
key alt+H
expect dialog Help
key Down
key Return
expect dialog About Quilvo 1.1
key Return
expect nodialog
close
expect exit 0

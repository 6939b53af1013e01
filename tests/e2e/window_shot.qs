# shot FILE window: the whole main window as a user sees it, at every
# depth: a black frame, a caption bar of the period (the system-menu box,
# the title in white on the active caption's navy, the minimize and
# maximize buttons), then the menu bar and the client area that "shot FILE"
# shows, pixel for pixel.
write $TMP/c/a.txt x
drive c $TMP/c
cwd c:\
size 320 200
depth 8
start
expect title c:\a.txt
shot $TMP/client.png
shot $TMP/window.png window
close
sh convert window.png -gravity SouthWest -crop 320x200+1+1 +repage client-in-window.png && test "$(compare -metric AE client.png client-in-window.png null: 2>&1)" = 0
sh test "$(identify -format %w window.png)" = 322
sh for at in 0,0 0,100 321,100 160,19 19,9 3,9 9,8 283,9 302,9; do test "$(convert window.png -format "%[hex:p{$at}]" info:)" = 000000 || exit 1; done
sh test "$(convert window.png -format '%[hex:p{30,2}]' info:)" = 000080
sh test "$(convert window.png -format '%[hex:p{5,9}]' info:)" = FFFFFF
sh test "$(convert window.png -format '%[hex:p{290,1}]' info:)" = FFFFFF
sh test "$(convert window.png -crop 200x18+61+1 +repage -fill black +opaque white -format '%[fx:mean>0]' info:)" = 1

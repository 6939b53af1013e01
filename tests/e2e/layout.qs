# The main window's three regions at 800 x 600, and the pane after a resize.
mkdir $TMP/c
drive c $TMP/c
cwd c:\
size 800 600
start
# Drive bar: top row white, light grey below it (c: has its button at 60..89).
expect pixel 5 0 FFFFFF
expect pixel 5 1 C0C0C0
expect pixel 497 21 C0C0C0
expect pixel 200 10 C0C0C0
# The view pane: a 1-pixel border around light grey, from x 2 to 497, y 22 to 597.
expect pixel 2 22 000000
expect pixel 497 597 000000
expect pixel 3 23 C0C0C0
expect pixel 496 596 C0C0C0
# The strips around the pane are the window's own background.
expect pixel 1 300 FFFFFF
expect pixel 498 300 FFFFFF
expect pixel 300 598 FFFFFF
# The list area is white below its cells.
expect pixel 500 590 FFFFFF
expect pixel 799 599 FFFFFF
resize 1000 700
expect pixel 697 697 000000
expect pixel 696 696 C0C0C0
expect pixel 2 22 000000
expect pixel 700 690 FFFFFF
close
expect exit 0

# One button per drive at 30 x the drive number; a missing drive leaves a gap.
mkdir $TMP/a
mkdir $TMP/c
mkdir $TMP/d
drive a $TMP/a
drive c $TMP/c
drive d $TMP/d
cwd c:\
size 800 600
start
# a: at x 0, c: at 60, d: at 90: each button's frame is black at its corners.
expect pixel 0 1 000000
expect pixel 29 20 000000
expect pixel 60 1 000000
expect pixel 89 20 000000
expect pixel 90 1 000000
expect pixel 119 20 000000
# No b: button: the strip from 30 to 59 is plain drive bar.
expect pixel 30 1 C0C0C0
expect pixel 45 10 C0C0C0
expect pixel 59 20 C0C0C0
expect pixel 45 0 FFFFFF
# Past the last button, drive bar again.
expect pixel 120 1 C0C0C0
# A client area lower than the drive bar cuts the buttons; when it grows
# back, each button is drawn whole again, not black below the cut.
resize 800 10
resize 800 600
expect pixel 75 15 C0C0C0
expect pixel 89 20 000000
expect pixel 100 16 C0C0C0
# A press on a button released outside it lists nothing, and the keyboard
# stays with the list: Down moves the selection at once.
write $TMP/c/a.txt a
write $TMP/c/b.txt b
click 60 10
expect title c:\a.txt
drag 100 10 300 300
expect title c:\a.txt
key Down
expect title c:\b.txt
# So after a click that lists the drive.
click 60 10
key Down
expect title c:\b.txt
close
expect exit 0

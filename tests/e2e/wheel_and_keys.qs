# The wheel over the list scrolls a column a notch; over the pane it moves
# the picture, Shift+wheel sideways, within the drag's limits. Backspace
# goes up with the folder left selected.
sh mkdir -p c/pics/sub && for i in $(seq -w 0 69); do printf x > c/pics/f$i.txt; done
sh convert -size 900x700 gradient:red-blue c/pics/big.bmp
drive c $TMP/c
cwd c:\pics
size 800 300
start
expect title c:\pics\..
# 21 rows a column, 73 entries in four columns: ".." and sub come first,
# then big.bmp, then the files. A notch towards the user moves the list a
# column on, the selection staying; it stops with the last column in view.
wheel 600 100 -1
expect title c:\pics\..
expect pixel 517 5 FFFFFF
wheel 600 100 -1
# So one notch back (away from the user) shows the first column again,
# where ".." is selected.
wheel 600 100 1
expect pixel 517 5 000000
wheel 600 100 -1
wheel 600 100 5
expect pixel 517 5 000000
# A key brings the selection into view again.
wheel 600 100 -1
key Down
expect pixel 517 19 000000
# The picture: the pane's top-left shows red, until a notch down moves it.
key Home
key Down 2
expect title c:\pics\big.bmp
settle
# Shown 1:1 (Z), the picture is larger than the pane.
key Z
expect pixel view 1 1 FF0000
wheel view 100 100 -1
wheel view 100 100 -1 shift
shot $TMP/moved.png view
# A notch is 48 pixels: the pane's pixel 1,1 shows the picture's 49,49.
sh convert moved.png -format '%[hex:p{1,1}]' info: > got && convert c/pics/big.bmp -format '%[hex:p{49,49}]' info: > want && cmp -s got want && touch same
expect file $TMP/same exists
# Beyond the limits the picture stops at its edge.
wheel view 100 100 -100
wheel view 100 100 100
expect pixel view 1 1 FF0000
# Backspace: up, with pics selected; Return and Backspace again.
key Back
expect title c:\pics
key Return
expect title c:\pics\..
key Down
expect title c:\pics\sub
key Return
expect title c:\pics\sub\..
key Back
expect title c:\pics\sub
# Return on ".." does the same.
key Return
key Return
expect title c:\pics\sub

# The highlighted cell of the list's first column reaches 2 pixels left of
# the list, into the strip beside the pane (x 498 and 499 at 800 pixels).
# When that cell empties, the strip is the window's background again: after
# deleting the last entry, and after entering a folder.
sh mkdir -p c/pics/sub && cd c/pics && for i in 1 2 3 4 5; do echo $i > f$i.txt; done
drive c $TMP/c
cwd c:\pics
size 800 500
start
# "..", sub, f1.txt ... f5.txt: f5.txt is in row 6 (y 84 to 97).
key End
expect title c:\pics\f5.txt
expect pixel 498 90 000000
expect pixel 499 90 000000
key Delete
expect dialog ARE YOU SURE?
button Yes
expect file $TMP/c/pics/f5.txt missing
expect title c:\pics\f4.txt
expect pixel 498 90 FFFFFF
expect pixel 499 90 FFFFFF
expect pixel 498 76 000000
# Into sub, selected in row 1: sub holds ".." alone, in row 0.
key Home
key Down
expect title c:\pics\sub
expect pixel 498 20 000000
key Return
expect title c:\pics\sub\..
expect pixel 498 20 FFFFFF
expect pixel 499 20 FFFFFF
expect pixel 498 6 000000
close
expect exit 0

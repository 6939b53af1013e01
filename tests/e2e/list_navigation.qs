# A 300-pixel client area holds 21 rows a column, 63 entries in view.
sh mkdir -p c && for i in $(seq -w 0 69); do printf x > c/f$i.txt; done
drive c $TMP/c
cwd c:\
size 800 300
start
expect title c:\f00.txt
# The selected cell is black; x = cellX + 17 lies between icon and name.
expect pixel 517 5 000000
key Down 20
expect title c:\f20.txt
expect pixel 517 285 000000
# Down on the last row of a column: the top of the next, without scrolling.
key Down
expect title c:\f21.txt
expect pixel 617 5 000000
expect pixel 517 285 FFFFFF
key Down 41
expect title c:\f62.txt
expect pixel 717 285 000000
# Down on entry TopIndex + 62 scrolls by one column of 21 entries.
key Down
expect title c:\f63.txt
expect pixel 717 5 000000
expect pixel 717 285 FFFFFF
# Left goes one column back, Right one column on; Down at the last entry stays.
key Left
expect title c:\f42.txt
key Right 5
expect title c:\f69.txt
key Down
expect title c:\f69.txt
key Up 69
expect title c:\f00.txt
key Up
expect title c:\f00.txt
close
expect exit 0

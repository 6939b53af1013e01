# Clicks select the cell under the pointer; the later cell wins on a shared edge.
write $TMP/c/a.txt x
write $TMP/c/b.txt x
write $TMP/c/c.txt x
drive c $TMP/c
cwd c:\
size 800 300
start
expect title c:\a.txt
# y 14 is the line between the first two rows: the lower entry wins.
click 550 14
expect title c:\b.txt
click 550 3
expect title c:\a.txt
# Below the last entry of the column there is no cell: nothing changes.
click 550 100
expect title c:\a.txt
# Nor in the second column, which is empty.
click 650 5
expect title c:\a.txt
close
expect exit 0

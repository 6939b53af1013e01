# The rename box stays over the name of its entry whatever moves the cell:
# a resize, the divider, the wheel. Once the entry leaves the view (the
# wheel, or the keys after the focus went back to the list), the edit ends
# as Escape ends it and nothing is renamed; F2 on a selection scrolled out
# of view brings it back first. Inside the box, right of its text, the
# pixels are white; on the highlighted cell without the box, black.
sh mkdir -p c/pics && cd c/pics && for i in $(seq 100 299); do echo $i > f$i.txt; done
drive c $TMP/c
cwd c:\pics
size 800 500
start
key Down
expect title c:\pics\f100.txt
key F2
expect pixel 590 20 FFFFFF
# A wider window: the list moves right by 100 pixels, and the box with it.
resize 900 500
expect pixel 690 20 FFFFFF
expect pixel 590 20 C0C0C0
# The divider, dragged 150 pixels left: columns of 150 from x 450.
drag 599 200 449 200
expect pixel 540 20 FFFFFF
expect pixel 590 20 000000
key End
key Back 4
type .md
key Return
expect title c:\pics\f100.md
expect file $TMP/c/pics/f100.md exists
expect file $TMP/c/pics/f100.txt missing
# One column right: f135.txt, the list's second column.
key Right
expect title c:\pics\f135.txt
key F2
expect pixel 690 20 FFFFFF
# A notch of the wheel moves the list by a column: the box goes with it.
wheel 700 300 -1
expect pixel 540 20 FFFFFF
expect pixel 530 13 000000
# Another notch takes the entry out of view: the edit ends, and what is
# typed then renames nothing.
wheel 700 300 -1
expect pixel 530 13 FFFFFF
type zz
key Return
expect file $TMP/c/pics/f135.txt exists
expect title c:\pics\f135.txt
# F2 on the selection out of view: the list scrolls back to it (its cell
# highlighted in the first column) and the box stands over it.
key F2
expect pixel 449 20 000000
expect pixel 540 20 FFFFFF
expect pixel 530 13 000000
# A click on a drive button, released elsewhere, gives the keys back to the
# list; End then scrolls the entry out of view, and the edit ends.
drag 70 10 200 200
key End
expect title c:\pics\f299.txt
expect pixel 530 13 FFFFFF
expect pixel 540 20 FFFFFF
type zz
key Return
expect file $TMP/c/pics/f135.txt exists
sh cd c/pics && test $(ls | wc -l) = 200
close
expect exit 0

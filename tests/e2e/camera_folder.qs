# A phone's camera folder: names that differ only after their 13th
# character. Cut in the middle, the cells keep the end that tells them
# apart; the divider widens the list, and the names show whole.
sh mkdir -p c/DCIM && for i in $(seq 10 49); do printf x > c/DCIM/IMG_20240612_1830${i}.jpg; done && printf x > c/DCIM/IMG_20240612_183045_HDR.jpg
drive c $TMP/c
cwd c:\DCIM
size 800 400
start
expect title c:\DCIM\..
# 28 rows a column: the 41 files stand in rows 1 to 27 of the first column
# and 0 to 13 of the second, each name 20 pixels right of its cell.
shot $TMP/narrow.png main
sh for i in $(seq 1 41); do convert narrow.png -crop 78x14+$((520 + 100 * (i / 28)))+$((14 * (i % 28))) +repage rgb:- | md5sum; done | sort -u | wc -l > narrow
expect line $TMP/narrow 1 41
# The divider: the cursor shows it, and a drag to the left widens the list.
move 499 100
expect cursor sizewe
move 450 100
expect cursor arrow
drag 499 100 199 100
expect cursor sizewe
shot $TMP/wide.png main
sh for i in $(seq 1 41); do convert wide.png -crop 178x14+$((220 + 200 * (i / 28)))+$((14 * (i % 28))) +repage rgb:- | md5sum; done | sort -u | wc -l > wide
expect line $TMP/wide 1 41
# The width is kept, within the window; it is written with the preferences.
resize 600 400
expect title c:\DCIM\..
resize 900 400
close
expect line $TMP/windows/quilvo.ini 8 ListWidth=600

# A phone's folder of 20,000 pictures is listed whole: End reaches its last
# entry, PageUp and PageDown move a page of columns, Home goes back.
sh mkdir -p c/big && cd c/big && for i in $(seq -w 0 19999); do : > IMG_$i.jpg; done
drive c $TMP/c
cwd c:\big
size 800 300
start
expect title c:\big\..
key End
expect title c:\big\IMG_19999.jpg
# 21 rows a column: the list scrolls by columns until entry 20,000 is in
# view, in row 8 of the third column (the first shown is 19,950).
expect pixel 717 117 000000
expect pixel 717 131 FFFFFF
key PageUp
expect title c:\big\IMG_19936.jpg
expect pixel 717 117 000000
key PageDown
expect title c:\big\IMG_19999.jpg
key Home
expect title c:\big\..
expect pixel 517 5 000000
key PageDown
expect title c:\big\IMG_00062.jpg
expect pixel 517 5 000000

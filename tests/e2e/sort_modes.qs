# The sort order from quilvo.ini: "..", then folders, then files in the mode's order.
mkdir $TMP/c/top/Beta
mkdir $TMP/c/top/alpha
sh printf '%010d' 0 > c/top/ten.txt && head -c 300 /dev/zero > c/top/big.txt && printf '%020d' 0 > c/top/mid.txt
mkdir $TMP/windows
write $TMP/windows/quilvo.ini [Prefs]
sh printf 'SortMode=2\n' >> windows/quilvo.ini
drive c $TMP/c
cwd c:\top
start
expect title c:\top\..
# Folders all have size 0: they keep the order the grouping pass left,
# which is the search's byte order here (capitals first).
key Down
expect title c:\top\Beta
key Down
expect title c:\top\alpha
key Down
expect title c:\top\big.txt
key Down
expect title c:\top\mid.txt
key Down
expect title c:\top\ten.txt
close
expect exit 0
# Mode 1: by extension, then by name.
mkdir $TMP/c/ext
write $TMP/c/ext/M.GIF m
write $TMP/c/ext/A.JPG a
write $TMP/c/ext/P.GIF p
write $TMP/windows/quilvo.ini [Prefs]
sh printf 'SortMode=1\n' >> windows/quilvo.ini
cwd c:\ext
start
expect title c:\ext\..
key Down
expect title c:\ext\M.GIF
key Down
expect title c:\ext\P.GIF
key Down
expect title c:\ext\A.JPG
close
expect exit 0

# Names in characters that the list's face lacks come from an installed face
# that has them (scripts/setup installs a CJK one): two different names draw
# two different glyphs, where boxes would be the same.
mkdir $TMP/c/pics
write $TMP/c/pics/猫.bmp x
write $TMP/c/pics/犬.bmp x
drive c $TMP/c
cwd c:\pics
start
settle
shot $TMP/list.png
sh fc-list ':charset=732b' | grep -q .
# Rows of 14 pixels from the top: "..", then the two names (the dog before
# the cat in byte order); a name starts right of its icon, near x 520.
sh convert list.png -crop 14x14+518+14 +repage dog.png && convert list.png -crop 14x14+518+28 +repage cat.png
sh test "$(compare -metric AE dog.png cat.png null: 2>&1)" -gt 10
sh test "$(convert cat.png -format '%[fx:minima.r]' info:)" = 0
close
expect exit 0

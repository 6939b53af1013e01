# A GIF of an unknown version ends the program after its message box, with
# status 0 and without the usual shutdown (no preferences written).
write $TMP/c/bad.gif GIF88a and more
write $TMP/c/first.txt x
drive c $TMP/c
cwd c:\
start
expect title c:\bad.gif
key Down
key Up
expect dialog FATAL ERROR!
button OK
expect exit 0
expect file $TMP/windows/quilvo.ini missing
# A PCX file that is not run-length coded ends it with its own message.
sh printf '\n\005\000\010' > c/flat.pcx && head -c 900 /dev/zero >> c/flat.pcx
start $TMP/c/flat.pcx
expect dialog ERROR!
button OK
expect exit 0

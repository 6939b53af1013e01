# quilvo.ini larger than any profile, or binary: the program starts, takes
# the defaults (by name, not by size) and ends, and the file is
# the same afterwards, byte for byte.
mkdir $TMP/windows
write $TMP/c/b.gif a larger file, first by size
write $TMP/c/a.txt a
drive c $TMP/c
cwd c:\
sh { printf '[Prefs]\nSortMode=2\n'; head -c 2200000 /dev/zero | tr '\0' x | fold -w 70; } > windows/quilvo.ini
sh sha256sum windows/quilvo.ini > huge.sum
start
expect title c:\a.txt
close
expect exit 0
sh sha256sum -c --quiet huge.sum
sh printf '[Prefs]\nSortMode=2\n\0\001\376\377\n' > windows/quilvo.ini && sha256sum windows/quilvo.ini > binary.sum
start
expect title c:\a.txt
close
expect exit 0
sh sha256sum -c --quiet binary.sum

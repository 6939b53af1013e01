# The case of letters does not decide the order: mode 1 takes .gif with
# .GIF and .jpg with .JPG, each run by name; mode 0 orders by name alone.
# Every name shows as it is on disk.
mkdir $TMP/c/case
write $TMP/c/case/a.jpg a
write $TMP/c/case/B.JPG b
write $TMP/c/case/c.gif c
write $TMP/c/case/D.GIF d
mkdir $TMP/windows
write $TMP/windows/quilvo.ini [Prefs]
sh printf 'SortMode=1\n' >> windows/quilvo.ini
drive c $TMP/c
cwd c:\case
start
expect title c:\case\..
key Down
expect title c:\case\c.gif
key Down
expect title c:\case\D.GIF
key Down
expect title c:\case\a.jpg
key Down
expect title c:\case\B.JPG
close
expect exit 0
# Mode 0, started on a.jpg: the entry of that exact name is selected.
write $TMP/windows/quilvo.ini [Prefs]
sh printf 'SortMode=0\n' >> windows/quilvo.ini
start $TMP/c/case/a.jpg
expect title c:\case\a.jpg
key Down
expect title c:\case\B.JPG
key Down
expect title c:\case\c.gif
key Down
expect title c:\case\D.GIF
key Up 4
expect title c:\case\..
close
expect exit 0

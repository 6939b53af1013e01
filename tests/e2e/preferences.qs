# The Preferences dialog: flags toggle and are written as 65535 or 0 on OK;
# a new sort order re-sorts the list behind the open dialog.
write $TMP/c/b.txt bb
write $TMP/c/a.txt aaaaaa
write $TMP/c/c.txt cccc
drive c $TMP/c
cwd c:\
start
key Down 2
expect title c:\c.txt
menu 40002
expect dialog Preferences
expect checked 1004 no
expect checked 1009 yes
expect checked 1006 yes
button Fancy upsampling.  (high quality, but slower)
expect checked 1004 yes
button OK
expect nodialog
expect line $TMP/windows/quilvo.ini 5 FancyUpFlag=65535
menu 40002
button Fancy upsampling.  (high quality, but slower)
button OK
expect line $TMP/windows/quilvo.ini 5 FancyUpFlag=0
# Clicking a box twice leaves its flag as it was.
menu 40002
button Slow DCT. (high quality, but slower)
button Slow DCT. (high quality, but slower)
button OK
expect line $TMP/windows/quilvo.ini 6 SlowDctFlag=0
# Sort by Size: the list is sorted at once while the dialog stays open, and
# c.txt stays selected and highlighted at its new place, the second; the
# title keeps it.
menu 40002
button Sort by Size
expect dialog Preferences
expect title c:\c.txt
expect pixel 517 5 FFFFFF
expect pixel 517 19 000000
expect pixel 517 33 FFFFFF
# Escape does not close it; Return closes it through OK and writes the file.
key Escape
expect dialog Preferences
key Return
expect nodialog
expect line $TMP/windows/quilvo.ini 3 SortMode=2
# The list goes by size now: a.txt (7 bytes), c.txt (5), b.txt (3), and
# the keys walk it from c.txt.
key Down
expect title c:\b.txt
key Up 2
expect title c:\a.txt
close
expect exit 0

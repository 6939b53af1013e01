# Other sections and comments of quilvo.ini survive; SortMode 7 sorts by
# group only and leaves every sort button unchecked.
mkdir $TMP/windows
sh printf '; my notes\n[Other]\nKeep=1\n\n[Prefs]\nSortMode=7\nDitherMode=9\n' > windows/quilvo.ini
mkdir $TMP/c/Zed
write $TMP/c/b.txt b
write $TMP/c/a.txt a
drive c $TMP/c
cwd c:\
start
expect title c:\Zed
menu 40002
expect checked 1009 no
expect checked 1010 no
expect checked 1011 no
expect checked 1012 no
expect checked 1013 no
expect checked 1006 no
expect checked 1007 no
expect checked 1008 no
key Return
close
expect exit 0
expect line $TMP/windows/quilvo.ini 1 ; my notes
expect line $TMP/windows/quilvo.ini 2 [Other]
expect line $TMP/windows/quilvo.ini 3 Keep=1

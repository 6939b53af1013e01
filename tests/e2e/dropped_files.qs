# Files dropped from a file manager: the first is shown as a command line's
# would be, its folder listed with it selected; a folder is entered.
sh mkdir -p c/here c/there && printf x > c/here/a.txt && convert -size 40x30 xc:lime c/there/green.bmp && printf x > c/there/other.bmp
drive c $TMP/c
cwd c:\here
start
expect title c:\here\..
drop $TMP/c/there/green.bmp $TMP/c/there/other.bmp
expect title c:\there\green.bmp
expect pixel view 1 1 00FF00
drop $TMP/c/here
expect title c:\here\..

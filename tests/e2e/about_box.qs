# The About box: its icon at 32 x 32 and its texts whole, each broken
# between words to fit its rectangle.
mkdir $TMP/c
drive c $TMP/c
cwd c:\
start
menu 40006
expect dialog About Quilvo 1.1
settle
shot $TMP/about.png dialog
# The icon's middle is the program's picture, not the dialog's grey.
sh test "$(convert about.png -format '%[hex:p{34,34}]' info:)" != C0C0C0
# The product text takes three lines, the maker's line two: ink in each.
sh for y in 41 56 71; do test "$(convert about.png -crop 230x12+70+$y -format '%[fx:minima.r]' info:)" = 0 || exit 1; done
sh for y in 106 121; do test "$(convert about.png -crop 280x12+18+$y -format '%[fx:minima.r]' info:)" = 0 || exit 1; done
key Return
expect nodialog
close
expect exit 0

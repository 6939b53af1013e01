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
# The product text takes three lines, the maker's line one (at the widths
# of Liberation Serif 1): ink in each, and none below the maker's line.
sh for y in 41 56 71; do test "$(convert about.png -crop 230x12+70+$y -format '%[fx:minima.r]' info:)" = 0 || exit 1; done
sh test "$(convert about.png -crop 280x12+18+106 -format '%[fx:minima.r]' info:)" = 0
sh test "$(convert about.png -crop 280x12+18+121 -format '%[fx:minima.r]' info:)" != 0
key Return
expect nodialog
close
expect exit 0

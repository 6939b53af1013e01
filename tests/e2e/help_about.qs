# Help > Contents opens the help file; About stays open through Catalog and
# Company, which open the two topics of the maker's help file, and only OK
# (or Return) ends it.
mkdir $TMP/c
drive c $TMP/c
cwd c:\
start
menu 40006
expect dialog About Quilvo 1.1
button Catalog
expect dialog Kestrelo - What Quilvo reads and shows
shot $TMP/catalog.png dialog
# The topic's title and text are drawn: ink on its first lines.
sh test "$(convert catalog.png -crop 400x40+20+30 -format '%[fx:minima.r]' info:)" = 0
key Escape
expect dialog About Quilvo 1.1
button Company
expect dialog Kestrelo - The project
key Escape
expect dialog About Quilvo 1.1
key Escape
expect dialog About Quilvo 1.1
# Return presses the focused push button: Company, clicked last.
key Return
expect dialog Kestrelo - The project
key Escape
expect dialog About Quilvo 1.1
button OK
expect nodialog
menu 40004
expect dialog Quilvo Help - Quilvo
key Escape
# A help file in the Windows directory comes before the one built in.
sh printf '@title Own Catalog\n@topic 1 Mine\nText.\n' > windows/kestrelo.hlp
menu 40006
button Catalog
expect dialog Own Catalog - Mine
key Escape
button OK
close
expect exit 0

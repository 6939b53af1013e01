# Help > Contents opens the help file; About stays open through Catalog and
# Company, and only OK (or Return) ends it.
mkdir $TMP/c
drive c $TMP/c
cwd c:\
start
menu 40004
expect dialog Quilvo Help - Quilvo
menu 40006
expect dialog About Quilvo 1.1
button Catalog
expect dialog Help
button OK
expect dialog About Quilvo 1.1
button Company
button OK
expect dialog About Quilvo 1.1
key Escape
expect dialog About Quilvo 1.1
# Return presses the focused push button: Company, clicked last.
key Return
expect dialog Help
button OK
button OK
expect dialog Quilvo Help - Quilvo
close
expect exit 0

# The keyboard after a window closes: its owner, or the window that was
# active before it, takes the activation and the focus back at once, so
# the next key moves the selection without a click first.
mkdir $TMP/c/pics/sub
sh convert -size 8x8 xc:red c/pics/a.gif && convert -size 8x8 xc:blue c/pics/b.gif
drive c $TMP/c
cwd c:\pics
start
expect title c:\pics\..
# Help > Contents by the keyboard, then Escape in the help window.
key Alt
key H
key C
expect dialog Quilvo Help - Quilvo
key Escape
expect nodialog
key Down
expect title c:\pics\sub
# The help window's close box.
menu 40004
expect dialog Quilvo Help - Quilvo
close dialog
expect nodialog
key Down
expect title c:\pics\a.gif
# A modal dialog ended by Return.
menu 40006
expect dialog About Quilvo 1.1
key Return
expect nodialog
key Down
expect title c:\pics\b.gif
# A dialog whose message box was closed first, then the dialog itself.
menu 40003
expect dialog Open
key Back 40
type nothing.gif
key Return
expect dialog Open
key Return
expect dialog Open
key Escape
expect nodialog
key Up
expect title c:\pics\a.gif
close
expect exit 0

# Repainting: a larger main window draws its menu bar and its client area
# whole; a dialog uncovered by its message box shows every control again;
# a combo box's list shows all its choices below the dialog's edge.
mkdir $TMP/c/pics
sh convert -size 400x300 gradient:red-blue c/pics/a.jpg
drive c $TMP/c
cwd c:\pics
start
key Down
expect title c:\pics\a.jpg
settle
resize 1200 800
settle
# The menu bar reaches the new right edge, where "Help" stands.
expect pixel 1199 -3 C0C0C0
expect pixel 1199 -1 000000
expect pixel 900 -3 C0C0C0
expect pixel 1 -3 C0C0C0
# Where the list stood at the old width, the pane is drawn now.
expect pixel 520 30 C0C0C0
expect pixel 780 30 C0C0C0
menu 40003
expect dialog Open
key Back 40
type zzz.jpg
# The box gives the name back selected, to be typed over: so it is here.
key Home
key shift+End
settle
shot $TMP/before.png dialog
key Return
expect dialog Open
key Return
expect dialog Open
settle
shot $TMP/after.png dialog
sh test "$(compare -metric AE before.png after.png null: 2>&1)" = 0
# The list of types opens below the box with its four choices: a window
# of its own, four rows high.
key alt+T
key F4
shot $TMP/types.png dialog
sh test "$(identify -format %h types.png)" -ge 60
key Down
key Return
expect item 1152 *.PCX
key Escape
expect nodialog
close
expect exit 0

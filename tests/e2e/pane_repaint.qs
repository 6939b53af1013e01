# A repaint draws what the pane shows: the icon sheet of the file that was
# shown, never that of the file SelectedPath names since; and after a
# picture passed over before its decode ended, the cleared pane.
mkdir $TMP/c/sub
mkdir $TMP/d
sh convert -size 32x32 xc:red c/a.ico && convert -size 32x32 xc:blue d/b.ico
sh convert -size 1500x1500 gradient:white-red -colors 256 c/b.gif
write $TMP/c/c.txt not a picture
drive c $TMP/c
drive d $TMP/d
cwd c:\
start
expect title c:\sub
key Down
expect title c:\a.ico
expect pixel view 16 16 FF0000
# Onto the folder: the pane keeps the sheet, and a repaint draws it again.
key Up
expect title c:\sub
resize 900 600
expect pixel view 16 16 FF0000
# Drive d:, whose first entry is another icon file, never shown: the
# repaint still draws the sheet of c:\a.ico.
click 100 10
expect title d:\b.ico
resize 800 600
expect pixel view 16 16 FF0000
# Back on c:, over the picture onto the text file: the GIF's first band
# is drawn at most, and a repaint shows the cleared pane, no rows of it.
click 70 10
key Down 2
expect title c:\b.gif
key Down
expect title c:\c.txt
expect pixel view 150 100 C0C0C0
resize 900 600
expect pixel view 10 10 C0C0C0
expect pixel view 150 100 C0C0C0
expect pixel view 150 540 C0C0C0
close
expect exit 0

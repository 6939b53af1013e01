# File > Open: the filter follows the shown picture; a file of another folder
# lists that folder with the file selected and shown; Cancel changes nothing.
mkdir $TMP/c/pics
mkdir $TMP/c/other
sh convert -size 8x8 xc:red c/pics/red.gif && convert -size 6x6 xc:blue c/other/blue.gif
drive c $TMP/c
cwd c:\pics
start
key Down
expect title c:\pics\red.gif
settle
expect pixel view 2 2 FF0000
menu 40003
expect dialog Open
expect item 1136 Gif files (*.GIF)
expect item 1152 *.GIF
key Back 40
type c:\other\blue.gif
key Return
expect nodialog
expect title c:\other\blue.gif
settle
expect pixel view 2 2 0000FF
# Cancel leaves the list, the title and the picture as they were.
menu 40003
expect dialog Open
button Cancel
expect nodialog
expect title c:\other\blue.gif
expect pixel view 2 2 0000FF
key Up
expect title c:\other\..
# A name that does not exist is reported, and the dialog stays.
menu 40003
key Back 40
type missing.gif
key Return
expect dialog Open
button OK
expect dialog Open
button Cancel
expect nodialog
# A JPEG goes by any of its extensions: the dialog after one starts with
# the JPEG filter, which lists them all; "All Files" lists every file.
sh convert -size 8x8 xc:red jpg:c/other/photo.jfif
key Back
key Return
key Down 2
expect title c:\other\photo.jfif
settle
menu 40003
expect item 1136 Jpeg files (*.JPG;*.JPEG;*.JPE;*.JFIF)
expect item 1152 *.JPG;*.JPEG;*.JPE;*.JFIF
key Back 40
type *.*
key Return
expect dialog Open
button Cancel
close
expect exit 0

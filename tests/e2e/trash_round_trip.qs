# Delete moves the file to the trash of its file system, as the freedesktop
# trash specification lays it out, with its .trashinfo; a trash-aware tool
# lists it. The run's trash is $TMP/.local/share/Trash, never the machine's.
write $TMP/c/pics/first.txt one
write $TMP/c/pics/doomed.gif not really a gif
write $TMP/c/pics/last.txt three
drive c $TMP/c
cwd c:\pics
start
key Down
expect title c:\pics\doomed.gif
# No keeps the file; Yes moves it, and the next entry is selected.
key Delete
expect dialog ARE YOU SURE?
button No
expect file $TMP/c/pics/doomed.gif exists
key Delete
button Yes
expect nodialog
expect file $TMP/c/pics/doomed.gif missing
expect file $TMP/.local/share/Trash/files/doomed.gif exists
expect line $TMP/.local/share/Trash/info/doomed.gif.trashinfo 1 [Trash Info]
expect line $TMP/.local/share/Trash/info/doomed.gif.trashinfo 2 Path=$TMP/c/pics/doomed.gif
sh grep -Eq '^DeletionDate=[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}$' .local/share/Trash/info/doomed.gif.trashinfo && touch dated
expect file $TMP/dated exists
expect title c:\pics\first.txt
# A second file of the same name takes another name in the trash. Listed
# afresh by going up (Backspace, the folder left stays selected) and in.
write $TMP/c/pics/doomed.gif again
key Back
expect title c:\pics
key Return
key Down
expect title c:\pics\doomed.gif
key Delete
button Yes
expect file $TMP/.local/share/Trash/files/doomed.2.gif exists
expect line $TMP/.local/share/Trash/info/doomed.2.gif.trashinfo 2 Path=$TMP/c/pics/doomed.gif
# gio, through the trash backend of gvfs on a session bus of its own,
# lists both as trashed from here.
sh XDG_DATA_HOME=$TMP/.local/share dbus-run-session -- gio trash --list 2>/dev/null > listed
sh grep -c "$TMP/c/pics/doomed.gif" listed > count
expect line $TMP/count 1 2
# Shift+Delete asks the permanent question and deletes for good.
expect title c:\pics\first.txt
key shift+Delete
expect dialog ARE YOU SURE?
button Yes
expect file $TMP/c/pics/first.txt missing
expect file $TMP/.local/share/Trash/files/first.txt missing
expect file $TMP/c/pics/last.txt exists

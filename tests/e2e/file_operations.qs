# Delete, rename and directory changes act on exactly the chosen file.
write $TMP/c/pics/doomed.txt bye
write $TMP/c/pics/keep.txt keep
write $TMP/c/pics/other.txt other
mkdir $TMP/c/pics/sub
drive c $TMP/c
cwd c:\pics
start
expect title c:\pics\..
key Down 2
expect title c:\pics\doomed.txt
# No keeps the file.
key Delete
expect dialog ARE YOU SURE?
button No
expect nodialog
expect file $TMP/c/pics/doomed.txt exists
# Yes removes it, and the entry that took its place is selected.
key Delete
button Yes
expect file $TMP/c/pics/doomed.txt missing
expect file $TMP/c/pics/keep.txt exists
expect file $TMP/c/pics/other.txt exists
expect title c:\pics\keep.txt
# Delete on a folder or on "..", with Shift or without, asks nothing: it
# says that folders are not deleted, removes nothing and keeps the entry.
key Up
expect title c:\pics\sub
key Delete
expect dialog CANNOT DELETE
button OK
expect nodialog
expect file $TMP/c/pics/sub exists
expect title c:\pics\sub
key shift+Delete
expect dialog CANNOT DELETE
button OK
expect file $TMP/c/pics/sub exists
key Up
key Delete
expect dialog CANNOT DELETE
button OK
expect title c:\pics\..
# F2, a new name, Return: exactly that file is renamed.
key Down 2
expect title c:\pics\keep.txt
key F2
key End
key Back 8
type Renamed.txt
key Return
expect file $TMP/c/pics/Renamed.txt exists
expect file $TMP/c/pics/keep.txt missing
expect title c:\pics\Renamed.txt
# A rename onto an existing name leaves both files as they were, and
# says why.
key F2
key End
key Back 11
type other.txt
key Return
expect dialog CANNOT RENAME
button OK
expect file $TMP/c/pics/Renamed.txt exists
expect file $TMP/c/pics/other.txt exists
expect title c:\pics\Renamed.txt
# A new name with a path in it renames nothing, and says why.
key F2
key End
key Back 11
type ..\x
key Return
expect dialog CANNOT RENAME
button OK
expect file $TMP/c/pics/Renamed.txt exists
expect file $TMP/c/x missing
key F2
key End
key Back 11
type x/y
key Return
expect dialog CANNOT RENAME
button OK
expect file $TMP/c/pics/Renamed.txt exists
# Return before any change renames nothing, and there is nothing to say.
key F2
key Return
expect nodialog
expect file $TMP/c/pics/Renamed.txt exists
# Enter on a file changes nothing; Enter on ".." lists the parent.
key Return
expect title c:\pics\Renamed.txt
key Up 3
expect title c:\pics\..
key Return
expect title c:\pics
key Return
expect title c:\pics\..
close
expect exit 0

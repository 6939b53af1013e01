# The title is the selected entry's lower-case full path.
mkdir $TMP/c/Sub/Deeper
write $TMP/c/Sub/notes.txt plain
write $TMP/c/Sub/Zebra.TXT stripes
drive c $TMP/c
cwd c:\Sub
start
# In a subdirectory ".." comes first and is selected.
expect title c:\sub\..
close
expect exit 0
# Started with a file of the current directory: that entry is selected, and
# its capitals show in lower case.
start $TMP/c/Sub/Zebra.TXT
expect title c:\sub\zebra.txt
close
expect exit 0

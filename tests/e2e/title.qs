# The title is the selected entry's full path, with the case of its names
# on disk; the drive letter as the drive buttons write it.
mkdir $TMP/c/Sub/Deeper
write $TMP/c/Sub/notes.txt plain
write $TMP/c/Sub/Zebra.TXT stripes
drive c $TMP/c
cwd c:\Sub
start
# In a subdirectory ".." comes first and is selected.
expect title c:\Sub\..
close
expect exit 0
# Started with a file of the current directory: that entry is selected, and
# its capitals stay.
start $TMP/c/Sub/Zebra.TXT
expect title c:\Sub\Zebra.TXT
close
expect exit 0

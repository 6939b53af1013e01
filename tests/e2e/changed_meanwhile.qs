# Another program changes the folder while "Really delete this file?" or
# the rename box is up. Yes and Return then act on the file the user chose,
# in the folder that was listed, or on nothing: the whole tree is compared,
# byte for byte, with what it was right after the change; what was not done
# says so. sums.sh writes the sum of every file and the kind of every other
# entry.
mkdir $TMP/windows
write $TMP/sums.sh cd "$TMP/c" && { find . -type f -print0 | sort -z | xargs -0 -r sha256sum; find . ! -type f -printf '%y %p\n' | sort; }
sh mkdir -p c/pics c/other && cd c/pics && convert rose: a.gif && convert rose: -negate A.GIF && convert rose: -flip b.gif
sh cd c && convert rose: -flop other/a.gif && convert rose: -flop victim.gif && cp victim.gif 'pics/..\victim.gif'
drive c $TMP/c
cwd c:\pics
start
# The list: "..", "..\victim.gif", A.GIF, a.gif, b.gif.
key Down 3
key Delete
expect dialog ARE YOU SURE?
# a.gif is moved away: its twin A.GIF must not go in its place.
sh mv c/pics/a.gif c/moved.gif && sh sums.sh > meanwhile.sum
button Yes
expect dialog CANNOT DELETE
button OK
expect nodialog
sh sh sums.sh > after.sum && cmp meanwhile.sum after.sum
expect file $TMP/c/pics/A.GIF exists
# The list was scanned again; b.gif took the place.
expect title c:\pics\b.gif
# "..\victim.gif" is removed: Delete must not reach victim.gif above.
key Up 2
expect title c:\pics\..\victim.gif
key Delete
expect dialog ARE YOU SURE?
sh rm 'c/pics/..\victim.gif' && sh sums.sh > meanwhile.sum
button Yes
expect dialog CANNOT DELETE
button OK
sh sh sums.sh > after.sum && cmp meanwhile.sum after.sum
expect file $TMP/c/victim.gif exists
# F2 on A.GIF, which a directory replaces before Return: nothing is renamed.
expect title c:\pics\A.GIF
key F2
sh rm c/pics/A.GIF && mkdir c/pics/A.GIF && sh sums.sh > meanwhile.sum
key End
type 2
key Return
expect dialog CANNOT RENAME
button OK
sh sh sums.sh > after.sum && cmp meanwhile.sum after.sum
expect file $TMP/c/pics/A.GIF2 missing
# The folder is renamed and a link to another takes its place: Yes deletes
# the chosen file, in the folder that was listed, and nothing in the other.
key Down 20
expect title c:\pics\b.gif
key Delete
expect dialog ARE YOU SURE?
sh mv c/pics c/pics.old && ln -s other c/pics && sh sums.sh | grep -v '  ./pics.old/b.gif$' > meanwhile.sum
button Yes
expect nodialog
sh sh sums.sh > after.sum && cmp meanwhile.sum after.sum
expect file $TMP/c/other/a.gif exists
expect file $TMP/c/pics.old/b.gif missing
# The list shows what the folder's path holds now.
expect title c:\pics\a.gif
close
expect exit 0

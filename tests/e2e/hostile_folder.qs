# The whole program over a folder that fights back, with identification by
# content on: names with a line feed, bytes that are not UTF-8, 255 bytes,
# twins that differ only in case, a dot first at the drive root; a FIFO, a
# socket and a device node; links that loop; an unreadable file. Every entry
# is visited and every folder entered; nothing blocks, and the tree is the
# same afterwards, byte for byte.
mkdir $TMP/windows
sh printf '[Prefs]\nIdentifyFlag=1\n' > windows/quilvo.ini
sh mkdir -p c/walk/sub && cd c/walk && convert rose: Rose.gif && convert rose: -resize 50% rose.gif
sh cd c/walk && cp rose.gif "$(printf 'two\nlines.gif')" && cp Rose.gif "$(printf '\377\376.gif')"
sh cd c/walk && cp rose.gif "$(printf '%0251d.gif' 0)" && cp Rose.gif .hidden.gif && cp rose.gif sub/inner.gif
sh cd c/walk && mkfifo pipe.gif && ln -s loop1 loop2 && ln -s loop2 loop1 && ln -s . around
sh cd c/walk && { mknod zero.gif c 1 5 2>/dev/null || ln -s /dev/zero zero.gif; }
sh cd c/walk && { command -v python3 >/dev/null && python3 -c 'import socket; socket.socket(socket.AF_UNIX).bind("socket.gif")' || mkfifo socket.gif; }
sh cd c/walk && cp rose.gif locked.gif && chmod 000 locked.gif
sh cd c && { find . -printf '%y %m %s %p\n' | sort; find . -type f -print0 | sort -z | xargs -0 sha256sum; } > ../before.sum
drive c $TMP/c/walk
cwd c:\
start
expect running
key Down 20
settle
key Up 20
key Return
key Down
key Return
key Down
key Return
key Down
key Return
key Down
key Return
key Down
key Return
key Down
key Return
key Down
key Return
key Down
key Return
key Down
key Return
key Down
key Return
key Down
key Return
key Down
key Return
key Down 20
settle
expect running
close
expect exit 0
sh cd c && { find . -printf '%y %m %s %p\n' | sort; find . -type f -print0 | sort -z | xargs -0 sha256sum; } > ../after.sum && cmp ../before.sum ../after.sum

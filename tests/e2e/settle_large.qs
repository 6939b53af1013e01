# settle waits for the whole decode, also while the rows it decodes lie
# below the pane and change no pixel: a 4000 x 3000 interlaced GIF (bands of
# one row), dragged to its bottom-right corner, shows decoded rows there, not
# colour 0 (red).
sh mkdir -p c && convert -size 4000x3000 xc:red -fill blue -draw 'rectangle 2000,1500 3999,2999' -fill yellow -draw 'rectangle 3990,2990 3999,2999' -interlace GIF c/big.gif
drive c $TMP/c
cwd c:\
size 800 600
start big.gif
settle
# 263 rows of 4000 pixels a tick: 12 ticks, the 13th ends the decode.
expect clock 14
# Shown 1:1, the picture can be dragged.
key Z
# Eight drags across the pane reach the corner (3506 x 2426 pixels away).
drag view 485 565 5 5
drag view 485 565 5 5
drag view 485 565 5 5
drag view 485 565 5 5
drag view 485 565 5 5
drag view 485 565 5 5
drag view 485 565 5 5
drag view 485 565 5 5
expect pixel view 0 0 0000FF
expect pixel view 483 563 0000FF
expect pixel view 484 564 FFFF00
expect pixel view 493 573 FFFF00
close
expect exit 0

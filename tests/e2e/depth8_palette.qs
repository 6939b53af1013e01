# On an 8-bit display an 8-bit BMP is shown through its own palette, and a
# 24-bit BMP shown after it is drawn through that same palette.
depth 8
sh mkdir -p c && convert -size 4x4 xc:'rgb(10,200,30)' -fill 'rgb(200,20,100)' -draw 'point 0,0' ppm:- | ppmtobmp -bpp 8 > c/a8.bmp 2>/dev/null && convert -size 4x4 xc:'rgb(12,198,33)' -type TrueColor BMP3:c/b24.bmp
drive c $TMP/c
cwd c:\
start
expect title c:\a8.bmp
key Down
key Up
expect title c:\a8.bmp
expect pixel view 0 0 C81464
expect pixel view 2 2 0AC81E
# The 24-bit picture's colour is one the 20 static colours lack: it takes
# the nearest entry of the palette in place, the 8-bit picture's.
key Down
expect title c:\b24.bmp
expect pixel view 2 2 0AC81E
close
expect exit 0

# Without a clock line the clock is virtual: each tick is one timer period
# (1 ms), and a tick decodes and draws bands of 16 rows until their pixels
# reach 1,048,576: 80 rows of a 16000-pixel-wide GIF, 48 of a 24000-wide
# JPEG. The clock moves with ticks whether or not a decode runs. settle ends
# once no decode runs and a tick changes no pixel: at once after Escape.
sh mkdir -p c && convert -size 16000x200 xc:'#208040' c/a.gif && ppmmake rgb:20/80/40 24000 200 | cjpeg -quality 95 > c/b.jpg
sh convert -seed 7 -size 64x200 xc: +noise Random -colors 16 c/noise.gif && head -c 2000 c/noise.gif > c/cut.gif
# Shown 1:1, as the fit of large pictures is off: whole rows a tick.
mkdir $TMP/windows
sh printf '[Prefs]\nFitFlag=0\n' > windows/quilvo.ini
drive c $TMP/c
cwd c:\
start a.gif
expect clock 0
expect pixel view 0 0 C0C0C0
ticks 1
expect clock 1
expect pixel view 0 0 208040
expect pixel view 63 79 208040
expect pixel view 0 80 C0C0C0
# Escape stops the decode: one tick that changes nothing ends settle.
key Escape
settle
expect clock 2
expect pixel view 0 80 C0C0C0
# No decode runs, and the clock moves all the same.
ticks 3
expect clock 5
# A JPEG builds up by the same bands.
key Down
expect title c:\b.jpg
ticks 1
expect pixel view 10 47 208040
expect pixel view 10 48 C0C0C0
settle
expect pixel view 10 199 208040
expect clock 12
# A GIF cut short decodes every row all the same (the missing ones hold
# colour 0), and settle ends the tick after the decode's end.
key Down
key Down
expect title c:\noise.gif
key Up
expect title c:\cut.gif
settle
expect clock 15
close
expect exit 0

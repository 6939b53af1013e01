#!/usr/bin/env python3
"""Writes resources/iconstrip.bmp: the list's icon of each file kind.

184 x 12 pixels, 16 colours, a 4-bit BMP with a 40-byte header and rows
bottom-up. One 16 x 12 cell per kind, in the order of the kinds (other,
directory, parent, icons, JPEG, PCX, GIF, BMP, PNG, WebP), then 24 white
pixels.
Run from the top of the source tree: scripts/make-iconstrip.py
"""
import os
import struct

# The 16 colours of the period's standard palette, by index.
PALETTE = [
    (0x00, 0x00, 0x00), (0x80, 0x00, 0x00), (0x00, 0x80, 0x00), (0x80, 0x80, 0x00),
    (0x00, 0x00, 0x80), (0x80, 0x00, 0x80), (0x00, 0x80, 0x80), (0xC0, 0xC0, 0xC0),
    (0x80, 0x80, 0x80), (0xFF, 0x00, 0x00), (0x00, 0xFF, 0x00), (0xFF, 0xFF, 0x00),
    (0x00, 0x00, 0xFF), (0xFF, 0x00, 0xFF), (0x00, 0xFF, 0xFF), (0xFF, 0xFF, 0xFF),
]
INK = {'k': 0, 'g': 8, 'l': 7, 'n': 4, 'r': 9, 'G': 10, 'y': 11, 'b': 12, 'm': 13, 'c': 14,
       '.': 15}

CELLS = [
    [  # other: a blank page with a folded corner
        "...kkkkkkkk.....",
        "...k......kk....",
        "...k......klk...",
        "...k......kkkk..",
        "...k.........k..",
        "...k.........k..",
        "...k.........k..",
        "...k.........k..",
        "...k.........k..",
        "...k.........k..",
        "...k.........k..",
        "...kkkkkkkkkkk..",
    ],
    [  # directory: a yellow folder
        "................",
        "..kkkkk.........",
        ".kyyyyyk........",
        "kkkkkkkkkkkkkk..",
        "kyyyyyyyyyyyyk..",
        "kyyyyyyyyyyyyk..",
        "kyyyyyyyyyyyyk..",
        "kyyyyyyyyyyyyk..",
        "kyyyyyyyyyyyyk..",
        "kyyyyyyyyyyyyk..",
        "kkkkkkkkkkkkkk..",
        "................",
    ],
    [  # parent: an up arrow and two dots
        "................",
        "....k...........",
        "...kkk..........",
        "..kkkkk.........",
        ".kkkkkkk........",
        "....k...........",
        "....k...........",
        "....k...........",
        "....k...........",
        "....k...kk..kk..",
        "....k...kk..kk..",
        "................",
    ],
    [  # icons: a window with a title bar
        "................",
        "kkkkkkkkkkkkkkk.",
        "knnnnnnnnnnnnnk.",
        "knnnnnnnnnnlllk.",
        "kkkkkkkkkkkkkkk.",
        "k.............k.",
        "k.............k.",
        "k.............k.",
        "k.............k.",
        "k.............k.",
        "kkkkkkkkkkkkkkk.",
        "................",
    ],
    [  # JPEG: a red square with a black J
        "..rrrrrrrrrrrr..",
        "..rrrrrrrrrrrr..",
        "..rrrrrkkkkrrr..",
        "..rrrrrrrkkrrr..",
        "..rrrrrrrkkrrr..",
        "..rrrrrrrkkrrr..",
        "..rrrrrrrkkrrr..",
        "..rrrkkrrkkrrr..",
        "..rrrkkrrkkrrr..",
        "..rrrrkkkkrrrr..",
        "..rrrrrrrrrrrr..",
        "..rrrrrrrrrrrr..",
    ],
    [  # PCX: a blue square with a black P
        "..bbbbbbbbbbbb..",
        "..bbbbbbbbbbbb..",
        "..bbbkkkkkbbbb..",
        "..bbbkkbbkkbbb..",
        "..bbbkkbbkkbbb..",
        "..bbbkkkkkbbbb..",
        "..bbbkkbbbbbbb..",
        "..bbbkkbbbbbbb..",
        "..bbbkkbbbbbbb..",
        "..bbbkkbbbbbbb..",
        "..bbbbbbbbbbbb..",
        "..bbbbbbbbbbbb..",
    ],
    [  # GIF: a yellow square with a black G
        "..yyyyyyyyyyyy..",
        "..yyyyyyyyyyyy..",
        "..yyyykkkkyyyy..",
        "..yyykkyykkyyy..",
        "..yyykkyyyyyyy..",
        "..yyykkyyyyyyy..",
        "..yyykkykkkyyy..",
        "..yyykkyykkyyy..",
        "..yyykkyykkyyy..",
        "..yyyykkkkyyyy..",
        "..yyyyyyyyyyyy..",
        "..yyyyyyyyyyyy..",
    ],
    [  # BMP: a green square with a black B
        "..GGGGGGGGGGGG..",
        "..GGGGGGGGGGGG..",
        "..GGGkkkkkGGGG..",
        "..GGGkkGGkkGGG..",
        "..GGGkkGGkkGGG..",
        "..GGGkkkkkGGGG..",
        "..GGGkkGGkkGGG..",
        "..GGGkkGGkkGGG..",
        "..GGGkkGGkkGGG..",
        "..GGGkkkkkGGGG..",
        "..GGGGGGGGGGGG..",
        "..GGGGGGGGGGGG..",
    ],
    [  # PNG: a magenta square with a black N
        "..mmmmmmmmmmmm..",
        "..mmmmmmmmmmmm..",
        "..mmmkkmmmkkmm..",
        "..mmmkkkmmkkmm..",
        "..mmmkkkmmkkmm..",
        "..mmmkkmkmkkmm..",
        "..mmmkkmkmkkmm..",
        "..mmmkkmmkkkmm..",
        "..mmmkkmmkkkmm..",
        "..mmmkkmmmkkmm..",
        "..mmmmmmmmmmmm..",
        "..mmmmmmmmmmmm..",
    ],
    [  # WebP: a cyan square with a black W
        "..cccccccccccc..",
        "..cccccccccccc..",
        "..ckkcccccckkc..",
        "..ckkcccccckkc..",
        "..ckkcccccckkc..",
        "..ckkcckkcckkc..",
        "..ckkcckkcckkc..",
        "..ckkckkkkckkc..",
        "..cckkkcckkkcc..",
        "..cckkcccckkcc..",
        "..cccccccccccc..",
        "..cccccccccccc..",
    ],
]
WIDTH, HEIGHT, CELL = 184, 12, 16
TAIL = WIDTH - CELL * len(CELLS)  # the white end of the strip


def strip_rows():
    rows = []
    for y in range(HEIGHT):
        row = []
        for cell in CELLS:
            assert len(cell) == HEIGHT and len(cell[y]) == CELL, cell
            row += [INK[c] for c in cell[y]]
        row += [INK['.']] * TAIL
        rows.append(row)
    return rows


def bmp_4bit(rows):
    stride = (WIDTH * 4 + 31) // 32 * 4
    pixels = bytearray()
    for row in reversed(rows):  # bottom-up
        line = bytearray((row[x] << 4) | row[x + 1] for x in range(0, WIDTH, 2))
        pixels += line + bytes(stride - len(line))
    colours = b''.join(struct.pack('<BBBB', b, g, r, 0) for r, g, b in PALETTE)
    offset = 14 + 40 + len(colours)
    info = struct.pack('<IiiHHIIiiII', 40, WIDTH, HEIGHT, 1, 4, 0, len(pixels), 0, 0, 16, 0)
    head = struct.pack('<2sIHHI', b'BM', offset + len(pixels), 0, 0, offset)
    return head + info + colours + bytes(pixels)


if __name__ == '__main__':
    out = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'resources',
                       'iconstrip.bmp')
    with open(out, 'wb') as f:
        f.write(bmp_4bit(strip_rows()))

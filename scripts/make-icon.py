#!/usr/bin/env python3
"""Writes resources/quilvo.ico: the program's 32 x 32 icon.

One 16-colour image: a framed picture of green hills under a sun. The icon
file holds the colour bits bottom-up (twice the height in its header, as
icon files do) followed by the transparency mask.
Run from the top of the source tree: scripts/make-icon.py
"""
import os
import struct

PALETTE = [
    (0x00, 0x00, 0x00), (0x80, 0x00, 0x00), (0x00, 0x80, 0x00), (0x80, 0x80, 0x00),
    (0x00, 0x00, 0x80), (0x80, 0x00, 0x80), (0x00, 0x80, 0x80), (0xC0, 0xC0, 0xC0),
    (0x80, 0x80, 0x80), (0xFF, 0x00, 0x00), (0x00, 0xFF, 0x00), (0xFF, 0xFF, 0x00),
    (0x00, 0x00, 0xFF), (0xFF, 0x00, 0xFF), (0x00, 0xFF, 0xFF), (0xFF, 0xFF, 0xFF),
]
# ' ' is transparent; the others are palette indices.
INK = {'k': 0, 'd': 2, 'o': 3, 'n': 4, 'l': 7, 'g': 8, 'G': 10, 'y': 11, 'c': 14, 'w': 15}

ROWS = [
    "                                ",
    "                                ",
    " kkkkkkkkkkkkkkkkkkkkkkkkkkkkkk ",
    " kooooooooooooooooooooooooooook ",
    " kokkkkkkkkkkkkkkkkkkkkkkkkkkok ",
    " kokcccccccccccccccccccccccckok ",
    " kokccccccccccccccccccyycccckok ",
    " kokcccccccccccccccccyyyyccckok ",
    " kokccccccccccccccccyyyyyycckok ",
    " kokccccwwwwccccccccyyyyyycckok ",
    " kokcccwwwwwwwcccccccyyyyccckok ",
    " kokccccccccccccccccccyycccckok ",
    " kokcccccccccccccccccccccccckok ",
    " kokcccccccGcccccccccccccccckok ",
    " kokccccccGGGccccccccccccccckok ",
    " kokcccccGGGGGccccccccGccccckok ",
    " kokccccGGGGGGGccccccGGGcccckok ",
    " kokcccGGGGGGGGGccccGGGGGccckok ",
    " kokccGGGGGGGGGGGccGGGGGGGcckok ",
    " kokcGGGGGGGGGGGGGGGGGGGGGGckok ",
    " kokGGGGGGGGGGGGGGGGGGGGGGGGkok ",
    " kokGGGGGGGGGGGGGGGGGGGGGGGGkok ",
    " kokGGGGGGGGGGGGGGGGGGGGGGGGkok ",
    " kokddddddddddddddddddddddddkok ",
    " kokddddddddddddddddddddddddkok ",
    " kokddddddddddddddddddddddddkok ",
    " kokddddddddddddddddddddddddkok ",
    " kokkkkkkkkkkkkkkkkkkkkkkkkkkok ",
    " kooooooooooooooooooooooooooook ",
    " kkkkkkkkkkkkkkkkkkkkkkkkkkkkkk ",
    "                                ",
    "                                ",
]
SIZE = 32


def icon_bytes():
    assert len(ROWS) == SIZE and all(len(r) == SIZE for r in ROWS)
    colour = bytearray()
    mask = bytearray()
    for row in reversed(ROWS):  # bottom-up
        inks = [INK.get(c, 0) for c in row]
        colour += bytes((inks[x] << 4) | inks[x + 1] for x in range(0, SIZE, 2))
        bits = 0
        for c in row:
            bits = (bits << 1) | (1 if c == ' ' else 0)
        mask += struct.pack('>I', bits)  # 32 pixels: exactly one 4-byte row
    colours = b''.join(struct.pack('<BBBB', b, g, r, 0) for r, g, b in PALETTE)
    info = struct.pack('<IiiHHIIiiII', 40, SIZE, SIZE * 2, 1, 4, 0,
                       len(colour) + len(mask), 0, 0, 0, 0)
    image = info + colours + bytes(colour) + bytes(mask)
    directory = struct.pack('<HHH', 0, 1, 1)
    entry = struct.pack('<BBBBHHII', SIZE, SIZE, 16, 0, 1, 4, len(image), 6 + 16)
    return directory + entry + image


if __name__ == '__main__':
    out = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'resources',
                       'quilvo.ico')
    with open(out, 'wb') as f:
        f.write(icon_bytes())

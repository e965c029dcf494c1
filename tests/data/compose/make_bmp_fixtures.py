#!/usr/bin/env python3
"""Writes the run-length bitmap fixtures of the bitmap-row tests, code by code from the
file layout, and copies them into the fuzz corpus."""
import os
import struct

here = os.path.dirname(os.path.abspath(__file__))
corpus = os.path.join(here, '..', '..', '..', 'fuzz', 'corpus', 'bitmapfile')


def write(name, data):
    for folder in (here, corpus):
        with open(os.path.join(folder, name), 'wb') as f:
            f.write(data)


def bmp(width, height, bits, palette, codes):
    """A bottom-up file with a 40-byte header: compression 1 for 8 bits, 2 for 4."""
    compression = 1 if bits == 8 else 2
    table = b''.join(struct.pack('<BBBB', b, g, r, 0) for (r, g, b) in palette)
    offset = 14 + 40 + len(table)
    return (b'BM' + struct.pack('<IHHI', offset + len(codes), 0, 0, offset) +
            struct.pack('<IiiHHIIiiII', 40, width, height, 1, bits, compression, len(codes),
                        2835, 2835, len(palette), 0) + table + bytes(codes))


END_OF_LINE, END = [0, 0], [0, 1]


def delta(right, up):
    return [0, 2, right, up]


palette16 = [(i * 16, 255 - i * 16, (i * 37) & 255) for i in range(16)]
palette256 = [(i, (i * 7) & 255, 255 - i) for i in range(256)]

# 7 x 5, bottom row first: runs, a literal run of odd length (padded), a line end, a delta
# up two rows and right, a run to the right edge, the end code with rows left undrawn.
write('bmp-rle8-delta.bmp', bmp(7, 5, 8, palette256,
                                [3, 40, 0, 3, 9, 10, 11, 0, 1, 200] + END_OF_LINE +
                                [2, 77] + delta(3, 2) + [2, 120] + END_OF_LINE +
                                [0, 4, 1, 2, 3, 4] + END))
# The same moves in four bits: runs alternate the two indexes of their byte, literal runs
# hold two pixels a byte.
write('bmp-rle4-delta.bmp', bmp(9, 4, 4, palette16,
                                [5, 0x3A, 0, 3, 0x12, 0x30] + END_OF_LINE +
                                delta(2, 1) + [4, 0xF1, 0, 3, 0x98, 0x70] +
                                END_OF_LINE + [9, 0x77] + END))
# Cut: the codes stop two rows short of the picture, without their end code.
write('bmp-rle8-cut.bmp', bmp(6, 4, 8, palette256, [6, 9] + END_OF_LINE + [6, 10]))
# About 1 KB of codes declaring 16384 x 16384 pixels: bands of runs far apart, deltas over
# hundreds of rows, then the end code; the rest of the picture is index 0.
codes = []
for i in range(60):
    codes += [255, i * 3, 100, i] + END_OF_LINE
codes += delta(200, 250) * 4 + [255, 250] + END
write('bmp-rle8-huge.bmp', bmp(16384, 16384, 8, palette256, codes))
# The same codes in four bits: each run byte holds the two indexes it alternates.
write('bmp-rle4-huge.bmp', bmp(16384, 16384, 4, palette16, codes))

#!/usr/bin/env python3
"""Writes the picture fixtures of the compose tests, byte by byte from the file layouts,
and copies them into the fuzz corpus."""
import os
import struct

here = os.path.dirname(os.path.abspath(__file__))
corpus = os.path.join(here, '..', '..', '..', 'fuzz', 'corpus')


def write(name, data, corpus_folder):
    for folder in (here, os.path.join(corpus, corpus_folder)):
        with open(os.path.join(folder, name), 'wb') as f:
            f.write(data)


# A 2 x 2 icon of 32 bits whose alpha bytes are all zero, as older icons are: every pixel
# 0x204060, the AND mask marking the top row's left pixel transparent.
width = height = 2
pixels = bytes([0x60, 0x40, 0x20, 0x00]) * 4
mask = bytes([0, 0, 0, 0]) + bytes([0x80, 0, 0, 0])  # bottom row first
header = struct.pack('<IiiHHIIiiII', 40, width, height * 2, 1, 32, 0,
                     len(pixels) + len(mask), 0, 0, 0, 0)
image = header + pixels + mask
icon = struct.pack('<HHH', 0, 1, 1) + struct.pack('<BBBBHHII', width, height, 0, 0, 1, 32,
                                                 len(image), 22) + image
write('icon-32bit-zero-alpha.ico', icon, 'iconfile')

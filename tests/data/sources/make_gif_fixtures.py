#!/usr/bin/env python3
"""Writes the GIF fixtures of the GIF plug-in's tests, block by block from the format's
layout with a plain LZW coder of its own, and copies them into the fuzz corpus."""
import os
import struct

here = os.path.dirname(os.path.abspath(__file__))
corpus = os.path.join(here, '..', '..', '..', 'fuzz', 'corpus', 'ifgif')

# Eight colours: index i is (i * 30, 255 - i * 30, i * 10 + 5).
PALETTE = [(i * 30, 255 - i * 30, i * 10 + 5) for i in range(8)]


def write(name, data):
    for folder in (here, corpus):
        with open(os.path.join(folder, name), 'wb') as f:
            f.write(data)


def lzw(indexes, min_size):
    """LZW as writers make it: the table grows, codes widen as it does and a clear code
    starts it again when it is full; any starting code size up to 11."""
    clear, end = 1 << min_size, (1 << min_size) + 1

    def width(entries):  # the decoder widens its codes once its next entry needs it
        w = min_size + 1
        while entries > (1 << w) and w < 12:
            w += 1
        return w

    def reset():
        return {(i,): i for i in range(clear)}, clear + 2

    table, following = reset()
    codes = [(clear, min_size + 1)]
    prefix = (indexes[0],)
    for index in indexes[1:]:
        longer = prefix + (index,)
        if longer in table:
            prefix = longer
            continue
        codes.append((table[prefix], width(following)))
        table[longer] = following
        following += 1
        if following == 4096:
            codes.append((clear, 12))
            table, following = reset()
        prefix = (index,)
    codes.append((table[prefix], width(following)))
    codes.append((end, width(following + 1)))
    bits, count, out = 0, 0, bytearray()
    for code, w in codes:
        bits |= code << count
        count += w
        while count >= 8:
            out.append(bits & 255)
            bits >>= 8
            count -= 8
    if count:
        out.append(bits & 255)
    return blocks(min_size, out)


def blocks(min_size, data):
    out = bytearray([min_size])
    for at in range(0, len(data), 255):
        chunk = data[at:at + 255]
        out += bytes([len(chunk)]) + chunk
    return bytes(out + b'\0')


def control(delay=0, transparent=None, disposal=0):
    flags = (disposal << 2) | (1 if transparent is not None else 0)
    return b'\x21\xf9\x04' + struct.pack('<BHB', flags, delay, transparent or 0) + b'\0'


def image(left, top, width, height, indexes, min_size=3):
    return (b'\x2c' + struct.pack('<HHHHB', left, top, width, height, 0) +
            lzw(indexes, min_size))


def gif(width, height, *blocks):
    table = b''.join(bytes(c) for c in PALETTE)
    return (b'GIF89a' + struct.pack('<HHBBB', width, height, 0xF2, 0, 0) + table +
            b''.join(blocks) + b'\x3b')


# A 4 x 4 frame made of four 2 x 2 tiles, each of one colour (1, 2, 3, 4), no delay.
tiles = [image(x, y, 2, 2, [1 + i] * 4) for i, (x, y) in enumerate([(0, 0), (2, 0), (0, 2),
                                                                   (2, 2)])]
write('frame-of-tiles.gif', gif(4, 4, *tiles))
# A 4 x 3 picture of colour 1, then, without a delay, a 2 x 2 image at (1, 1) whose index 7
# is transparent: colour 5 on the left, the first picture showing through on the right.
write('over-transparent.gif', gif(4, 3, image(0, 0, 4, 3, [1] * 12), control(transparent=7),
                                  image(1, 1, 2, 2, [5, 7, 5, 7])))
# The same whose first image waits a second: the second image is the next frame, not shown.
write('second-after-delay.gif', gif(4, 3, control(delay=100), image(0, 0, 4, 3, [1] * 12),
                                    control(transparent=7), image(1, 1, 2, 2, [5, 7, 5, 7])))
# A first image cleared to the background (disposal 2) before the second is laid on: the
# second's transparent pixels show the background, white once laid on white.
write('disposed-background.gif', gif(4, 3, control(disposal=2), image(0, 0, 4, 3, [1] * 12),
                                     control(transparent=7), image(1, 1, 2, 2, [5, 7, 5, 7])))
# An animation whose frames have no delay, each an opaque image over the whole screen: the
# first frame is the first image, as every viewer starts it.
write('frames-without-delay.gif', gif(4, 3, image(0, 0, 4, 3, [1] * 12),
                                      image(0, 0, 4, 3, [2] * 12), image(0, 0, 4, 3, [3] * 12)))


def noise(count, seed):
    """Indexes of the eight colours, irregular enough to fill the LZW table, with runs."""
    out, state = [], seed
    while len(out) < count:
        state = (state * 1103515245 + 12345) & 0x7FFFFFFF
        out += [(state >> 16) % 8] * (1 + (state >> 8) % 3 * ((state >> 4) % 2))
    return out[:count]


# 160 x 120 pixels whose codes start at 10 bits (LZW minimum code size 9), as some writers
# make them: the codes widen to 12 bits and the table fills and starts again.
write('code-size-9.gif', gif(160, 120, image(0, 0, 160, 120, noise(160 * 120, 1), 9)))
# Minimum code size 11: codes of 12 bits from the start, the widest there is.
write('code-size-11.gif', gif(40, 30, image(0, 0, 40, 30, noise(40 * 30, 2), 11)))
# Minimum code size 12: codes of 13 bits, which no decoder has.
write('code-size-12.gif', gif(5, 3, b'\x2c' + struct.pack('<HHHHB', 0, 0, 5, 3, 0) +
                              blocks(12, bytes([0, 16, 0, 0, 0, 0, 0, 0, 0, 0]))))

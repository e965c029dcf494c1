#!/usr/bin/env python3
"""Writes the JPEG fixtures of the compose tests with cjpeg (libjpeg-turbo's), from
pictures of seeded noise made here, and copies them into the fuzz corpus:
- tiny-WxH-SAMPLING.jpg: pictures of a few pixels a side, as tiled patterns are made of;
- cut-KIND.jpg: a 96 x 64 photo-like picture cut 1 % short (inside its last rows of
  blocks), and end-KIND.jpg: the same missing only its two-byte end marker."""
import os
import random
import subprocess
import tempfile

here = os.path.dirname(os.path.abspath(__file__))
corpus = os.path.join(here, '..', '..', '..', 'fuzz', 'corpus', 'jpegfile')


def write(name, data):
    for folder in (here, corpus):
        with open(os.path.join(folder, name), 'wb') as f:
            f.write(data)


def ppm(width, height, seed, grey=False):
    rng = random.Random(seed)
    pixels = bytearray()
    for y in range(height):
        for x in range(width):
            # Smooth gradients under noise: every channel differs between neighbours.
            base = ((x * 37 + y * 23) % 256, (x * 11 + y * 53) % 256, (x * 71 + y * 5) % 256)
            pixels += bytes(max(0, min(255, c + rng.randint(-40, 40))) for c in base)
    if grey:
        pixels = bytes(pixels[i] for i in range(0, len(pixels), 3))
        return b'P5\n%d %d\n255\n' % (width, height) + pixels
    return b'P6\n%d %d\n255\n' % (width, height) + bytes(pixels)


def cjpeg(picture, *options):
    with tempfile.NamedTemporaryFile(suffix='.pnm') as f:
        f.write(picture)
        f.flush()
        return subprocess.run(['cjpeg', *options, f.name], check=True,
                              capture_output=True).stdout


tiny = [(1, 1, '1x1'), (3, 5, '2x2'), (7, 7, '2x2'), (7, 7, '1x1'), (5, 7, '1x2'),
        (7, 3, '2x1'), (8, 8, '2x2'), (9, 9, '2x2'), (6, 2, '2x2')]
for i, (w, h, sampling) in enumerate(tiny):
    write('tiny-%dx%d-%s.jpg' % (w, h, sampling.replace('x', '')),
          cjpeg(ppm(w, h, i), '-quality', '90', '-sample', sampling))
write('tiny-7x7-grey.jpg', cjpeg(ppm(7, 7, 99, grey=True), '-quality', '90'))

photo = ppm(96, 64, 7)
for kind, options in (('baseline', ()), ('progressive', ('-progressive',)),
                      ('restarts', ('-restart', '1')), ('arithmetic', ('-arithmetic',))):
    whole = cjpeg(photo, '-quality', '90', *options)
    write('cut-%s.jpg' % kind, whole[:len(whole) - len(whole) // 100])
    write('end-%s.jpg' % kind, whole[:-2])

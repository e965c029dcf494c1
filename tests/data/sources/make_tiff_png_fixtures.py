#!/usr/bin/env python3
"""Writes the TIFF and PNG fixtures of the loader tests into the plug-ins' fuzz corpus
folders (the tests read them there, and the corpus replays them under the sanitizers),
plus the reference picture of the alpha TIFFs. Written byte by byte, so every layout is
exactly the one named and the script needs nothing but Python."""
import os
import struct
import sys
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
CORPUS = os.path.join(HERE, "..", "..", "..", "fuzz", "corpus")
WIDTH, HEIGHT = 40, 30


def colour(x, y):
    return ((x * 5 + y * 3) % 256, 255 - y * 8, (x * y * 7) % 256)


def alpha(x):
    return x * 255 // (WIDTH - 1)  # 0 to 255 across the picture


# ---------------------------------------------------------------- TIFF

SHORT, LONG, LONG8 = 3, 4, 16


def tiff(pixels, samples, big=False, endian="<", tile=None, rows_per_strip=None, extra=None):
    """An uncompressed 8-bit RGB(A) TIFF of pixels (rows of sample tuples): BigTIFF when big,
    tiles of tile x tile pixels, or strips of rows_per_strip rows; extra is the kind of the
    fourth sample (1 associated, 2 unassociated alpha)."""
    height, width = len(pixels), len(pixels[0])

    def block(x0, y0, w, h):  # a tile is whole even past the picture's edge
        out = bytearray()
        for y in range(y0, y0 + h):
            for x in range(x0, x0 + w):
                inside = x < width and y < height
                out += bytes(pixels[y][x]) if inside else bytes(samples)
        return bytes(out)

    if tile:
        blocks = [block(x, y, tile, tile) for y in range(0, height, tile)
                  for x in range(0, width, tile)]
    else:
        blocks = [block(0, y, width, min(rows_per_strip, height - y))
                  for y in range(0, height, rows_per_strip)]
    header_size = 16 if big else 8
    data = bytearray()
    offsets = []
    for b in blocks:
        offsets.append(header_size + len(data))
        data += b
        if len(data) % 2:
            data += b"\0"
    offset_type = LONG8 if big else LONG
    entries = [(256, SHORT, [width]), (257, SHORT, [height]),
               (258, SHORT, [8] * samples), (259, SHORT, [1]), (262, SHORT, [2]),
               (277, SHORT, [samples]), (284, SHORT, [1])]
    if tile:
        entries += [(322, SHORT, [tile]), (323, SHORT, [tile]), (324, offset_type, offsets),
                    (325, LONG, [len(b) for b in blocks])]
    else:
        entries += [(273, offset_type, offsets), (278, SHORT, [rows_per_strip]),
                    (279, LONG, [len(b) for b in blocks])]
    if extra:
        entries.append((338, SHORT, [extra]))
    entries.sort()
    formats = {SHORT: "H", LONG: "I", LONG8: "Q"}
    inline = 8 if big else 4
    entry_size, count_format = (20, "Q") if big else (12, "H")
    ifd_at = header_size + len(data)
    ifd_size = (8 if big else 2) + entry_size * len(entries) + (8 if big else 4)
    values = bytearray()
    ifd = struct.pack(endian + count_format, len(entries))
    for tag, kind, items in entries:
        packed = struct.pack(endian + formats[kind] * len(items), *items)
        if len(packed) <= inline:
            field = packed.ljust(inline, b"\0")
        else:
            field = struct.pack(endian + ("Q" if big else "I"), ifd_at + ifd_size + len(values))
            values += packed
        ifd += struct.pack(endian + "HH" + ("Q" if big else "I"), tag, kind, len(items)) + field
    ifd += b"\0" * (8 if big else 4)
    mark = b"II" if endian == "<" else b"MM"
    if big:
        head = mark + struct.pack(endian + "HHHQ", 43, 8, 0, ifd_at)
    else:
        head = mark + struct.pack(endian + "HI", 42, ifd_at)
    return head + bytes(data) + ifd + bytes(values)


def rgb_pixels():
    return [[colour(x, y) for x in range(WIDTH)] for y in range(HEIGHT)]


def alpha_pixels(associated):
    rows = []
    for y in range(HEIGHT):
        row = []
        for x in range(WIDTH):
            a = alpha(x)
            c = colour(x, y)
            if associated:
                c = tuple((v * a + 127) // 255 for v in c)
            row.append(c + (a,))
        rows.append(row)
    return rows


def bitmap(rows):
    """A 24-bit bottom-up BMP of rows of (r, g, b)."""
    height, width = len(rows), len(rows[0])
    stride = (width * 3 + 3) & ~3
    bits = bytearray()
    for row in reversed(rows):
        line = bytearray()
        for r, g, b in row:
            line += bytes((b, g, r))
        bits += line.ljust(stride, b"\0")
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(bits), 2835, 2835, 0, 0)
    return b"BM" + struct.pack("<IHHI", 14 + 40 + len(bits), 0, 0, 54) + info + bytes(bits)


def on_white(x, y):
    a = alpha(x)
    return tuple((v * a + 255 * (255 - a) + 127) // 255 for v in colour(x, y))


# ---------------------------------------------------------------- PNG

def chunk(kind, body, crc=None):
    crc = zlib.crc32(kind + body) if crc is None else crc
    return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", crc)


def png(width=WIDTH, height=HEIGHT, depth=8, colour_type=2, ihdr_crc=None, idat_crc=None,
        palette=False):
    ihdr = struct.pack(">IIBBBBB", width, height, depth, colour_type, 0, 0, 0)
    raw = bytearray()
    for y in range(HEIGHT):
        raw.append(0)
        for x in range(WIDTH):
            raw += bytes([(x + y) % 16]) if palette else bytes(colour(x, y))
    plte = chunk(b"PLTE", bytes(v for i in range(16) for v in (i * 16, 255 - i * 16, 128)))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr, ihdr_crc) + (plte if palette else b"")
            + chunk(b"IDAT", zlib.compress(bytes(raw), 9), idat_crc) + chunk(b"IEND", b""))


def cut_inside_idat(data):
    return data[:data.index(b"IDAT") + 60]


def main():
    tiffs = {
        "bigtiff-le.tif": tiff(rgb_pixels(), 3, big=True, rows_per_strip=7),
        "bigtiff-be.tif": tiff(rgb_pixels(), 3, big=True, endian=">", tile=16),
        # 16 x 16 x 3 = 768 bytes a tile: not a whole number of kilobytes.
        "odd-tiles.tif": tiff(rgb_pixels(), 3, tile=16),
        "alpha-associated.tif": tiff(alpha_pixels(True), 4, rows_per_strip=8, extra=1),
        "alpha-unassociated-tiles.tif": tiff(alpha_pixels(False), 4, tile=16, extra=2),
    }
    pngs = {
        "valid-rgb.png": png(),
        "damaged-ihdr-crc.png": png(ihdr_crc=0x12345678),
        "damaged-idat-crc.png": png(idat_crc=0x12345678),
        "damaged-ihdr-depth.png": png(depth=3),
        "damaged-ihdr-colour-type.png": png(colour_type=1),
        "damaged-idat-cut.png": cut_inside_idat(png()),
        "damaged-palette-idat-cut.png": cut_inside_idat(png(depth=8, colour_type=3,
                                                            palette=True)),
        "huge-20000x20000.png": png(width=20000, height=20000),
        "huge-2147483647x1.png": png(width=0x7FFFFFFF, height=1),
    }
    for folder, files in (("iftiff", tiffs), ("ifpng", pngs)):
        for name, content in files.items():
            with open(os.path.join(CORPUS, folder, name), "wb") as f:
                f.write(content)
    with open(os.path.join(HERE, "alpha-on-white.bmp"), "wb") as f:
        f.write(bitmap([[on_white(x, y) for x in range(WIDTH)] for y in range(HEIGHT)]))
    return 0


if __name__ == "__main__":
    sys.exit(main())

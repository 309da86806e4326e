#!/usr/bin/env python3
"""Draws the program's icon (resource 128) as 16-colour PNG pictures.

32 x 32 and 16 x 16 pixels, indexed colour with the 16 colours of the classic
VGA palette: a spectrum of bars under a sine wave on a dark blue face. The
128 x 128 picture for desktop menus is the 32 x 32 one, each pixel four times
as wide and high, so it keeps the small picture's crisp look.
Standard library only; the pictures are committed, so this runs only when the
icon is redrawn:  python3 scripts/make-icons.py app/res
"""
import math
import struct
import sys
import zlib

PALETTE = [
    (0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0),
    (0, 0, 128), (128, 0, 128), (0, 128, 128), (192, 192, 192),
    (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0),
    (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255),
]
BLACK, NAVY, GREY, SILVER, RED, LIME, YELLOW, CYAN, WHITE = 0, 4, 8, 7, 9, 10, 11, 14, 15


def draw(size):
    px = [[None] * size for _ in range(size)]  # None: transparent
    s = size / 32.0
    # Face with a one-pixel frame and cut corners.
    for y in range(size):
        for x in range(size):
            corner = min(x, size - 1 - x) + min(y, size - 1 - y)
            if corner < 1:
                continue
            edge = x in (0, size - 1) or y in (0, size - 1) or corner == 1
            px[y][x] = BLACK if edge else NAVY
    # Spectrum bars: a peak in the middle, falling off to both sides.
    heights = [0.25, 0.4, 0.7, 0.95, 0.6, 0.35, 0.2] if size >= 32 else [0.3, 0.6, 0.95, 0.5, 0.25]
    bar_w = max(1, round(3 * s))
    gap = 1
    total = len(heights) * bar_w + (len(heights) - 1) * gap
    left = (size - total) // 2
    base = size - max(2, round(4 * s))
    top_area = round(7 * s)
    for i, h in enumerate(heights):
        x0 = left + i * (bar_w + gap)
        bar_h = max(1, round(h * (base - top_area)))
        for y in range(base - bar_h, base):
            frac = (base - y) / (base - top_area)
            colour = RED if frac > 0.8 else YELLOW if frac > 0.55 else LIME
            for x in range(x0, x0 + bar_w):
                px[y][x] = colour
    # Base line.
    for x in range(max(2, round(3 * s)), size - max(2, round(3 * s))):
        px[base][x] = SILVER
    # The sine the workers transform, across the top.
    amp = 2.5 * s
    mid = round(5.5 * s) + 0.5
    prev = None
    for x in range(2, size - 2):
        y = round(mid - amp * math.sin((x - 2) * 2 * math.pi / (size - 4) * 1.5))
        for yy in ([y] if prev is None else range(min(prev, y), max(prev, y) + 1)):
            if 1 <= yy < size - 1:
                px[yy][x] = CYAN
        prev = y
    return px


def enlarge(px, factor):
    return [[v for v in row for _ in range(factor)] for row in px for _ in range(factor)]


def write_png(path, px):
    size = len(px)
    # Sixteen colours and no more: the corners are transparent through a tRNS
    # entry on a colour the picture never uses.
    transparent = 13  # magenta never appears in the picture
    raw = bytearray()
    for row in px:
        raw.append(0)
        vals = [transparent if v is None else v for v in row]
        for i in range(0, size, 2):
            raw.append((vals[i] << 4) | vals[i + 1])

    def chunk(kind, data):
        c = kind + data
        return struct.pack(">I", len(data)) + c + struct.pack(">I", zlib.crc32(c) & 0xFFFFFFFF)

    ihdr = struct.pack(">IIBBBBB", size, size, 4, 3, 0, 0, 0)
    plte = b"".join(bytes(c) for c in PALETTE)
    trns = bytes(255 if i != transparent else 0 for i in range(16))
    data = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr) + chunk(b"PLTE", plte) + chunk(b"tRNS", trns) + \
        chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(data)


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else "app/res"
    for size in (32, 16):
        write_png(f"{out}/icon128-{size}.png", draw(size))
    write_png(f"{out}/icon128-128.png", enlarge(draw(32), 4))


if __name__ == "__main__":
    main()

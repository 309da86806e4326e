#!/usr/bin/env python3
"""Saves part of an X screen dump as PNG: xwd-crop-png.py IN.xwd WIDTH HEIGHT OUT.png

Reads the XWD file that Xvfb keeps of its screen (Xvfb -fbdir DIR writes
DIR/Xvfb_screen0), 24-bit colour in 32-bit pixels, and writes its top-left
WIDTH x HEIGHT pixels as an RGB PNG. Python's own modules only.
"""
import struct
import sys
import zlib


def main(source, width, height, target):
    data = open(source, "rb").read()
    fields = struct.unpack(">25I", data[:100])
    header_size, byte_order, bits_per_pixel, bytes_per_line = fields[0], fields[7], fields[11], fields[12]
    screen_width, screen_height, colours = fields[4], fields[5], fields[19]
    if bits_per_pixel != 32:
        sys.exit(f"{source}: {bits_per_pixel} bits per pixel; only 32 are read")
    red_mask, green_mask, blue_mask = fields[14], fields[15], fields[16]
    width, height = min(width, screen_width), min(height, screen_height)
    pixels = header_size + 12 * colours

    def shift(mask):
        return (mask & -mask).bit_length() - 1

    shifts = [shift(m) for m in (red_mask, green_mask, blue_mask)]
    order = "<" if byte_order == 0 else ">"
    rows = []
    for y in range(height):
        start = pixels + y * bytes_per_line
        values = struct.unpack(f"{order}{width}I", data[start:start + 4 * width])
        rows.append(b"\x00" + bytes(b for v in values for b in ((v >> shifts[0]) & 255, (v >> shifts[1]) & 255,
                                                                 (v >> shifts[2]) & 255)))

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))

    with open(target, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
                chunk(b"IDAT", zlib.compress(b"".join(rows), 9)) + chunk(b"IEND", b""))


if __name__ == "__main__":
    if len(sys.argv) != 5:
        sys.exit("usage: xwd-crop-png.py IN.xwd WIDTH HEIGHT OUT.png")
    main(sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), sys.argv[4])

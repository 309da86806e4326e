#!/usr/bin/env python3
"""Scales a PNG icon to another size: scale_png.py IN.png SIZE OUT.png.

Each output pixel averages the input area it covers (colour weighted by
opacity), which keeps thin lines readable when shrinking and gives sharp
pixel doubling when growing by a whole factor. Reads 8-bit RGB/RGBA/grey and
palette images of 1, 2, 4 or 8 bits; writes 8-bit RGBA. No libraries beyond
Python's own.
"""
import struct
import sys
import zlib


def read_png(path):
    data = open(path, "rb").read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        sys.exit(f"{path}: not a PNG file")
    pos, idat, palette, alpha = 8, b"", None, None
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        pos += 12 + length
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
        elif kind == b"PLTE":
            palette = [tuple(body[i:i + 3]) for i in range(0, len(body), 3)]
        elif kind == b"tRNS":
            alpha = list(body)
        elif kind == b"IDAT":
            idat += body
    if interlace:
        sys.exit(f"{path}: interlaced images are not read")
    channels = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}[colour]
    bits = depth * channels
    stride = (width * bits + 7) // 8
    step = max(1, bits // 8)
    raw = zlib.decompress(idat)
    rows, previous = [], bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - step] if i >= step else 0
            b = previous[i]
            c = previous[i - step] if i >= step else 0
            if kind == 1:
                line[i] = (line[i] + a) & 255
            elif kind == 2:
                line[i] = (line[i] + b) & 255
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(line)
        previous = line
    pixels = []
    for line in rows:
        row = []
        for x in range(width):
            if colour == 3:
                index = (line[x * depth // 8] >> (8 - depth - (x * depth) % 8)) & ((1 << depth) - 1)
                r, g, b = palette[index]
                a = alpha[index] if alpha and index < len(alpha) else 255
            elif colour == 6:
                r, g, b, a = line[4 * x:4 * x + 4]
            elif colour == 2:
                r, g, b = line[3 * x:3 * x + 3]
                a = 255
            elif colour == 4:
                r = g = b = line[2 * x]
                a = line[2 * x + 1]
            else:
                r = g = b = line[x]
                a = 255
            row.append((r, g, b, a))
        pixels.append(row)
    return width, height, pixels


def scale(width, height, pixels, size):
    out = []
    for oy in range(size):
        y0, y1 = oy * height / size, (oy + 1) * height / size
        row = []
        for ox in range(size):
            x0, x1 = ox * width / size, (ox + 1) * width / size
            total = [0.0, 0.0, 0.0, 0.0]
            area = 0.0
            for y in range(int(y0), min(height, int(y1 + 0.999999))):
                wy = min(y + 1, y1) - max(y, y0)
                for x in range(int(x0), min(width, int(x1 + 0.999999))):
                    w = wy * (min(x + 1, x1) - max(x, x0))
                    if w <= 0:
                        continue
                    r, g, b, a = pixels[y][x]
                    total[0] += r * a * w
                    total[1] += g * a * w
                    total[2] += b * a * w
                    total[3] += a * w
                    area += w
            a = total[3] / area
            if total[3] > 0:
                rgb = [round(total[i] / total[3]) for i in range(3)]
            else:
                rgb = [0, 0, 0]
            row.append((*rgb, round(a)))
        out.append(row)
    return out


def write_png(path, pixels):
    size = len(pixels)
    raw = b"".join(b"\x00" + bytes(v for p in row for v in p) for row in pixels)

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)) +
                chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


if __name__ == "__main__":
    if len(sys.argv) != 4:
        sys.exit("usage: scale_png.py IN.png SIZE OUT.png")
    w, h, px = read_png(sys.argv[1])
    write_png(sys.argv[3], scale(w, h, px, int(sys.argv[2])))

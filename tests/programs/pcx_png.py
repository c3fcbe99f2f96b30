#!/usr/bin/env python3
"""pcx_png.py <in.pcx> <out.png>: a 24-bit (three-plane) run-length PCX as a PNG."""
import struct
import sys
import zlib


def read_pcx(path):
    data = open(path, "rb").read()
    if len(data) < 128 or data[0] != 0x0A or data[2] != 1 or data[3] != 8 or data[65] != 3:
        sys.exit(f"{path}: not a 24-bit run-length PCX")
    x0, y0, x1, y1 = struct.unpack("<4H", data[4:12])
    width, height = x1 - x0 + 1, y1 - y0 + 1
    per_line = struct.unpack("<H", data[66:68])[0]
    need = height * 3 * per_line
    out = bytearray()
    i = 128
    while len(out) < need and i < len(data):
        b = data[i]
        i += 1
        if b >= 0xC0:
            if i >= len(data):
                break
            out += bytes([data[i]]) * (b & 0x3F)
            i += 1
        else:
            out.append(b)
    if len(out) < need:
        sys.exit(f"{path}: short picture data")
    rows = []
    for y in range(height):
        line = out[y * 3 * per_line:(y + 1) * 3 * per_line]
        r, g, b = line[0:width], line[per_line:per_line + width], line[2 * per_line:2 * per_line + width]
        rows.append(b"\0" + bytes(v for px in zip(r, g, b) for v in px))
    return width, height, b"".join(rows)


def write_png(path, width, height, raw):
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)
    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    w, h, pixels = read_pcx(sys.argv[1])
    write_png(sys.argv[2], w, h, pixels)

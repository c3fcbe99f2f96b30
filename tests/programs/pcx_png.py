"""Screen grabs written as 24-bit PCX (three planes of run-length coded
bytes per row), read and written again as PNG (no image library needed):
pcx_png.py <in.pcx> <out.png>."""
import struct
import sys
import zlib


def read_pcx(path):
    """(width, height, rows of RGB bytes)."""
    data = open(path, "rb").read()
    if len(data) < 128 or data[0] != 10 or data[2] != 1 or data[3] != 8 or data[65] != 3:
        raise SystemExit(f"{path}: not a 24-bit PCX picture")
    x0, y0, x1, y1 = struct.unpack("<HHHH", data[4:12])
    width, height = x1 - x0 + 1, y1 - y0 + 1
    line = struct.unpack("<H", data[66:68])[0]
    out, at = bytearray(), 128
    while len(out) < line * 3 * height and at < len(data):
        b = data[at]
        at += 1
        if b >= 0xC0 and at < len(data):
            out += bytes([data[at]]) * (b & 0x3F)
            at += 1
        else:
            out.append(b)
    rows = []
    for y in range(height):
        base = y * line * 3
        r, g, b = (out[base + k * line: base + k * line + width] for k in range(3))
        rows.append(bytes(v for px in zip(r, g, b) for v in px))
    return width, height, rows


def write_png(path, width, height, rows):
    raw = b"".join(b"\0" + row for row in rows)

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))

    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9))
                + chunk(b"IEND", b""))


if __name__ == "__main__":
    w, h, pixels = read_pcx(sys.argv[1])
    write_png(sys.argv[2], w, h, pixels)

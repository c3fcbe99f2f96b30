"""The whole-program checks' screen grabs: 24-bit BMPs as the input script
writes them, read and written again as PNG (no image library needed)."""
import struct
import zlib


def read_bmp(path):
    """(width, height, bottom-up BGR rows padded to four bytes)."""
    data = open(path, "rb").read()
    assert data[:2] == b"BM", path
    width, height = struct.unpack("<ii", data[18:26])
    offset = struct.unpack("<I", data[10:14])[0]
    return width, height, data[offset:]


def write_png(path, width, height, pixels):
    row = (width * 3 + 3) & ~3
    raw = b""
    for y in range(height - 1, -1, -1):
        line = pixels[y * row: y * row + width * 3]
        raw += b"\0" + b"".join(line[x:x + 3][::-1] for x in range(0, width * 3, 3))

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)

    data = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
    data += chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")
    open(path, "wb").write(data)

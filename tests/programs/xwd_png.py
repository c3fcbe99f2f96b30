"""Screenshots of an X display as xwd writes them (24-bit TrueColor ZPixmap):
read into rows of (red, green, blue), and written as PNG."""
import struct
import sys

from bmp_png import write_png


def read_xwd(path):
    """(width, height, rows of (r, g, b) tuples, top row first)."""
    data = open(path, "rb").read()
    fields = struct.unpack(">25I", data[:100])
    header_size, width, height = fields[0], fields[4], fields[5]
    byte_order, bits_per_pixel, bytes_per_line, ncolors = fields[7], fields[11], fields[12], fields[19]
    assert bits_per_pixel in (24, 32), f"{path}: {bits_per_pixel} bits a pixel"
    size = bits_per_pixel // 8
    offset = header_size + 12 * ncolors
    rows = []
    for y in range(height):
        line = data[offset + y * bytes_per_line: offset + y * bytes_per_line + size * width]
        words = [int.from_bytes(line[x:x + size], "little" if byte_order == 0 else "big")
                 for x in range(0, size * width, size)]
        rows.append([((w >> 16) & 255, (w >> 8) & 255, w & 255) for w in words])
    return width, height, rows


def to_png(xwd, png):
    width, height, rows = read_xwd(xwd)
    pad = (width * 3 + 3) & ~3
    pixels = b""
    for row in reversed(rows):
        line = b"".join(bytes((b, g, r)) for r, g, b in row)
        pixels += line + b"\0" * (pad - len(line))
    write_png(png, width, height, pixels)


if __name__ == "__main__":
    to_png(sys.argv[1], sys.argv[2])

"""Two or more 24-bit PCX grabs of one height set side by side in one PNG,
with a 4-pixel white gap: pcx_side_png.py <a.pcx> <b.pcx> [...] <out.png>."""
import sys

from pcx_png import read_pcx, write_png

GAP = 4

if __name__ == "__main__":
    pictures = [read_pcx(path) for path in sys.argv[1:-1]]
    height = min(h for _, h, _ in pictures)
    gap = b"\xff" * 3 * GAP
    rows = [gap.join(rows[y] for _, _, rows in pictures) for y in range(height)]
    width = sum(w for w, _, _ in pictures) + GAP * (len(pictures) - 1)
    write_png(sys.argv[-1], width, height, rows)

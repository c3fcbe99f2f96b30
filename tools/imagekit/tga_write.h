// TARGA writer: uncompressed 32-bit pixels (blue, green, red, alpha), bottom
// row first as readers expect, or top row first with the origin bit set.
#pragma once

#include "tools/imagekit/bytes.h"
#include "tools/imagekit/picture.h"

namespace imagekit {

inline constexpr int TGA_HEADER_SIZE = 18;

inline Bytes write_tga(const Picture& p, bool top_row_first = false) {
    Bytes out;
    put_u8(out, 0);  // no identification field
    put_u8(out, 0);  // no colour map
    put_u8(out, 2);  // uncompressed true colour
    put_zeros(out, 5);  // colour map fields: first entry, length, entry size
    put_u16(out, 0);
    put_u16(out, 0);
    put_u16(out, static_cast<unsigned>(p.width));
    put_u16(out, static_cast<unsigned>(p.height));
    put_u8(out, 32);
    put_u8(out, top_row_first ? 0x28 : 0x08);  // eight alpha bits, origin
    for (int r = 0; r < p.height; ++r) {
        const int y = top_row_first ? r : p.height - 1 - r;
        for (int x = 0; x < p.width; ++x) {
            const sColour& c = p.at(x, y);
            out.insert(out.end(), {c.blue, c.green, c.red, c.alpha});
        }
    }
    return out;
}

}  // namespace imagekit

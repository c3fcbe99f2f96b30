// PCX writer: 8-bit pictures with their palette, or 24-bit pictures in red,
// green and blue planes, run-length coded by the engine's own coder.
#pragma once

#include <vector>

#include "dunmoss/image/pcx_code.h"
#include "tools/imagekit/bytes.h"
#include "tools/imagekit/picture.h"

namespace imagekit {

namespace detail {

inline void put_pcx_header(Bytes& out, int width, int height, int planes) {
    uint8_t raw[PCX_HEADER_SIZE];
    // planes is 1 for palette indices and 3 for separate red, green and blue.
    pcx_pack_header(pcx_make_header(width, height, planes), raw);
    out.insert(out.end(), raw, raw + PCX_HEADER_SIZE);
}

inline void put_pcx_line(Bytes& out, const std::vector<uint8_t>& line) {
    // Coding can lengthen a line, so the buffer starts at the coder's upper bound and is then cut
    // to the length really used. Each call codes one line, so no run crosses into the next.
    std::vector<uint8_t> code(pcx_code_bound(line.size()));
    code.resize(pcx_encode(line.data(), line.size(), code.data()));
    out.insert(out.end(), code.begin(), code.end());
}

// Lines are padded to an even length: width 5 takes 6 bytes, width 6 stays 6.
inline int bytes_per_line(int width) { return width + (width & 1); }

}  // namespace detail

inline Bytes write_pcx(const IndexedPicture& p) {
    Bytes out;
    detail::put_pcx_header(out, p.width, p.height, 1);
    // Starts as zeros, and the loop never writes the padding byte of an odd width, so it stays 0.
    std::vector<uint8_t> line(static_cast<size_t>(detail::bytes_per_line(p.width)));
    for (int y = 0; y < p.height; ++y) {
        for (int x = 0; x < p.width; ++x) line[x] = p.at(x, y);
        detail::put_pcx_line(out, line);
    }
    // Readers look for the palette at the end of the file, so it must follow the last line.
    out.push_back(PCX_PALETTE_MARKER);
    for (const sColour& c : p.palette) {
        out.push_back(c.red);
        out.push_back(c.green);
        out.push_back(c.blue);
    }
    return out;
}

// Alpha is not kept: a 24-bit PCX has none.
inline Bytes write_pcx(const Picture& p) {
    Bytes out;
    detail::put_pcx_header(out, p.width, p.height, 3);
    const int bpl = detail::bytes_per_line(p.width);
    // One line holds the three planes in turn: at width 5, red fills 0..4, green 6..10 and blue
    // 12..16.
    std::vector<uint8_t> line(3 * static_cast<size_t>(bpl));
    for (int y = 0; y < p.height; ++y) {
        for (int x = 0; x < p.width; ++x) {
            line[x] = p.at(x, y).red;
            line[bpl + x] = p.at(x, y).green;
            line[2 * bpl + x] = p.at(x, y).blue;
        }
        detail::put_pcx_line(out, line);
    }
    return out;
}

}  // namespace imagekit

// Pictures as the tools make and write them: true-colour pixels, or palette
// indices with their palette, row by row from the top.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "dunmoss/graphics/graphics.h"

namespace imagekit {

struct Picture {
    int width = 0, height = 0;
    std::vector<sColour> pixels;  // width * height, top row first

    Picture() = default;
    Picture(int w, int h, sColour fill = {0, 0, 0, 255})
        : width(w), height(h), pixels(static_cast<size_t>(w) * static_cast<size_t>(h), fill) {}
    sColour& at(int x, int y) { return pixels[static_cast<size_t>(y) * width + x]; }
    const sColour& at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

using Palette = std::array<sColour, 256>;

struct IndexedPicture {
    int width = 0, height = 0;
    std::vector<uint8_t> indices;  // width * height, top row first
    Palette palette{};

    IndexedPicture() = default;
    IndexedPicture(int w, int h, uint8_t fill = 0)
        : width(w), height(h), indices(static_cast<size_t>(w) * static_cast<size_t>(h), fill) {}
    uint8_t& at(int x, int y) { return indices[static_cast<size_t>(y) * width + x]; }
    uint8_t at(int x, int y) const { return indices[static_cast<size_t>(y) * width + x]; }
};

inline bool same_colour(sColour a, sColour b) {
    return a.blue == b.blue && a.green == b.green && a.red == b.red && a.alpha == b.alpha;
}

// The next level of a mip chain: each pixel the average of the 2 x 2 pixels
// it covers.
inline Picture half_size(const Picture& p) {
    Picture out(std::max(p.width / 2, 1), std::max(p.height / 2, 1));
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x) {
            int sum[4] = {0, 0, 0, 0};
            for (int dy = 0; dy < 2; ++dy)
                for (int dx = 0; dx < 2; ++dx) {
                    const sColour& c = p.at(std::min(2 * x + dx, p.width - 1), std::min(2 * y + dy, p.height - 1));
                    sum[0] += c.blue;
                    sum[1] += c.green;
                    sum[2] += c.red;
                    sum[3] += c.alpha;
                }
            out.at(x, y) = {static_cast<uint8_t>((sum[0] + 2) / 4), static_cast<uint8_t>((sum[1] + 2) / 4),
                            static_cast<uint8_t>((sum[2] + 2) / 4), static_cast<uint8_t>((sum[3] + 2) / 4)};
        }
    return out;
}

// Indices cannot be averaged: each pixel takes the top-left one it covers.
inline IndexedPicture half_size(const IndexedPicture& p) {
    IndexedPicture out(std::max(p.width / 2, 1), std::max(p.height / 2, 1));
    out.palette = p.palette;
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x) out.at(x, y) = p.at(std::min(2 * x, p.width - 1), std::min(2 * y, p.height - 1));
    return out;
}

// Level 0 and `extra` halvings of it.
template <typename P>
std::vector<P> mip_chain(const P& top, int extra) {
    std::vector<P> chain{top};
    for (int k = 0; k < extra; ++k) chain.push_back(half_size(chain.back()));
    return chain;
}

// The nearest palette entry among 1..255 by squared distance, ties to the
// lower index (entry 0 is left for transparency).
inline uint8_t nearest_entry(const Palette& palette, sColour c) {
    int best = 1, best_distance = 1 << 30;
    for (int i = 1; i < 256; ++i) {
        const int dr = palette[i].red - c.red, dg = palette[i].green - c.green, db = palette[i].blue - c.blue;
        const int d = dr * dr + dg * dg + db * db;
        if (d < best_distance) {
            best = i;
            best_distance = d;
        }
    }
    return static_cast<uint8_t>(best);
}

// Transparent pixels (alpha below 128) become index 0.
inline IndexedPicture quantise(const Picture& p, const Palette& palette) {
    IndexedPicture out(p.width, p.height);
    out.palette = palette;
    for (size_t i = 0; i < p.pixels.size(); ++i)
        out.indices[i] = p.pixels[i].alpha < 128 ? 0 : nearest_entry(palette, p.pixels[i]);
    return out;
}

}  // namespace imagekit

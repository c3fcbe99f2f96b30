// Palette files: the ".FCD" text that lists colours by index and the ".FPI"
// inverse table made from it.
#pragma once

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "dunmoss/graphics/surface.h"
#include "tools/imagekit/bytes.h"
#include "tools/imagekit/picture.h"

namespace imagekit {

// The fourth byte of an entry is its flag byte; entries whose flag byte is 0
// (entry 0 apart) are not listed.
inline std::string write_fcd(const Palette& palette, const std::string& comment = "") {
    std::ostringstream out;
    if (!comment.empty()) out << "# " << comment << "\r\n";
    int count = 0;
    for (int i = 0; i < 256; ++i) count += i == 0 || palette[i].alpha != 0;
    out << count << "\r\n";
    char line[32];
    for (int i = 0; i < 256; ++i) {
        if (i != 0 && palette[i].alpha == 0) continue;
        std::snprintf(line, sizeof line, "%d,%02X,%02X,%02X\r\n", i, palette[i].red, palette[i].green, palette[i].blue);
        out << line;
    }
    return out.str();
}

// Reads what write_fcd writes (one separator character between the fields,
// '#' comments, an optional flag section); false when the text ends early.
inline bool read_fcd(const std::string& text, Palette* palette) {
    std::istringstream in;
    std::string clean;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        const size_t hash = line.find('#');
        clean += (hash == std::string::npos ? line : line.substr(0, hash)) + "\n";
    }
    palette->fill({0, 0, 0, 0});
    in.str(clean);
    auto field = [&](int* v, bool hex) {
        in >> (hex ? std::hex : std::dec) >> *v;
        return static_cast<bool>(in);
    };
    auto separator = [&] { return in.get() != std::char_traits<char>::eof(); };
    int count = 0;
    if (!field(&count, false)) return false;
    for (int i = 0; i < count; ++i) {
        int index = 0, r = 0, g = 0, b = 0;
        if (!(field(&index, false) && separator() && field(&r, true) && separator() && field(&g, true) &&
              separator() && field(&b, true)))
            return false;
        if (index < 0 || index > 255) continue;
        (*palette)[index] = {static_cast<uint8_t>(b), static_cast<uint8_t>(g), static_cast<uint8_t>(r),
                             static_cast<uint8_t>(index == 0 ? 0 : 3)};
    }
    if (!field(&count, false)) return true;
    for (int i = 0; i < count; ++i) {
        int index = 0, flags = 0;
        if (!(field(&index, false) && separator() && field(&flags, true))) return false;
        if (index >= 0 && index <= 255) (*palette)[index].alpha = static_cast<uint8_t>(flags);
    }
    return true;
}

// For every 15-bit colour, the listed entry (flag bit 0 set, entry 0 aside)
// nearest to the middle of its cell, ties to the lower index.
inline Bytes make_inverse_table(const Palette& palette) {
    Bytes table(PALETTE_INVERSE_SIZE);
    for (int i = 0; i < PALETTE_INVERSE_SIZE; ++i) {
        const int r = (i >> 10) * 8 + 4, g = ((i >> 5) & 31) * 8 + 4, b = (i & 31) * 8 + 4;
        int best = 0, best_distance = 1 << 30;
        for (int e = 1; e < 256; ++e) {
            if ((palette[e].alpha & 1) == 0) continue;
            const int dr = palette[e].red - r, dg = palette[e].green - g, db = palette[e].blue - b;
            const int d = dr * dr + dg * dg + db * db;
            if (d < best_distance) {
                best = e;
                best_distance = d;
            }
        }
        table[i] = static_cast<uint8_t>(best);
    }
    return table;
}

// The engine's default layout: a grey ramp at 10..29 and a 6 x 6 x 6 colour
// cube at 30..245, plus a ramp of 10 sky blues at 246..255 and entry 0
// black.
inline Palette standard_palette() {
    Palette p{};
    p[0] = {0, 0, 0, 0};
    for (int i = 0; i < 20; ++i) {
        const auto grey = static_cast<uint8_t>(i * 255 / 19);
        p[10 + i] = {grey, grey, grey, 3};
    }
    for (int r = 0; r < 6; ++r)
        for (int g = 0; g < 6; ++g)
            for (int b = 0; b < 6; ++b)
                p[30 + 36 * r + 6 * g + b] = {static_cast<uint8_t>(51 * b), static_cast<uint8_t>(51 * g),
                                              static_cast<uint8_t>(51 * r), 3};
    for (int i = 0; i < 10; ++i)
        p[246 + i] = {static_cast<uint8_t>(160 + 9 * i), static_cast<uint8_t>(100 + 12 * i),
                      static_cast<uint8_t>(40 + 15 * i), 3};
    return p;
}

// A green night-vision ramp over entries 1..255.
inline Palette infrared_palette() {
    Palette p{};
    for (int i = 1; i < 256; ++i)
        p[i] = {static_cast<uint8_t>(i / 4), static_cast<uint8_t>(i), static_cast<uint8_t>(i / 4), 3};
    return p;
}

}  // namespace imagekit

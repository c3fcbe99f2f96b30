// Writing ".ufn" fonts: the font builder's output stage, also used by tests
// to make fixtures. Header only, so that any target can use it without
// linking anything.
//
// Layout, little-endian: "1NFU", flags u16, character spacing u16, line
// spacing u16, glyph count u16; per glyph: code u16, bytes per row u8,
// height u8, top u8, width u8, data length u16, data (rows top to bottom).
#pragma once

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace ufn {

// Pixel formats (flag bits 1 to 4).
inline constexpr uint16_t FORMAT_1BIT = 2;
inline constexpr uint16_t FORMAT_8BIT = 4;
inline constexpr uint16_t FORMAT_16BIT = 8;
inline constexpr uint16_t FORMAT_24BIT = 16;
inline constexpr uint16_t FLAG_CACHE_BY_ALPHA = 1;

struct Glyph {
    uint16_t code = 0;
    uint8_t bytes_per_row = 0;  // formats 1-bit and 8-bit; 0 for the others
    uint8_t height = 0;
    uint8_t top = 0;
    uint8_t width = 0;
    std::vector<uint8_t> data;
};

struct Font {
    uint16_t flags = FORMAT_1BIT;
    uint16_t char_spacing = 0;
    uint16_t line_spacing = 0;
    std::vector<Glyph> glyphs;
};

struct Rgb {
    uint8_t red, green, blue;
};

inline void put_u16(std::string& out, unsigned v) {
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>((v >> 8) & 0xFF);
}

inline std::string encode(const Font& font) {
    std::string out = "1NFU";
    put_u16(out, font.flags);
    put_u16(out, font.char_spacing);
    put_u16(out, font.line_spacing);
    put_u16(out, static_cast<unsigned>(font.glyphs.size()));
    for (const Glyph& g : font.glyphs) {
        put_u16(out, g.code);
        out += static_cast<char>(g.bytes_per_row);
        out += static_cast<char>(g.height);
        out += static_cast<char>(g.top);
        out += static_cast<char>(g.width);
        put_u16(out, static_cast<unsigned>(g.data.size()));
        out.append(g.data.begin(), g.data.end());
    }
    return out;
}

inline bool write_file(const std::string& file, const Font& font) {
    std::ofstream out(file, std::ios::binary);
    out << encode(font);
    return static_cast<bool>(out);
}

// Glyph bitmaps from pixels given row by row (width x height of them).

// Set where `on` is non-zero; rows padded to whole bytes, first pixel in the
// top bit.
inline Glyph glyph_1bit(uint16_t code, int width, int height, int top, const std::vector<uint8_t>& on) {
    Glyph g{code, static_cast<uint8_t>((width + 7) / 8), static_cast<uint8_t>(height), static_cast<uint8_t>(top),
            static_cast<uint8_t>(width), {}};
    g.data.assign(static_cast<size_t>(g.bytes_per_row) * height, 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (on[static_cast<size_t>(y) * width + x]) g.data[y * g.bytes_per_row + x / 8] |= 0x80 >> (x % 8);
    return g;
}

// Palette indices, 0 transparent.
inline Glyph glyph_8bit(uint16_t code, int width, int height, int top, const std::vector<uint8_t>& indices) {
    return {code, static_cast<uint8_t>(width), static_cast<uint8_t>(height), static_cast<uint8_t>(top),
            static_cast<uint8_t>(width), indices};
}

// x-5-5-5 values, 0 transparent (0x8000 is opaque black).
inline Glyph glyph_16bit(uint16_t code, int width, int height, int top, const std::vector<uint16_t>& values) {
    Glyph g{code, 0, static_cast<uint8_t>(height), static_cast<uint8_t>(top), static_cast<uint8_t>(width), {}};
    for (uint16_t v : values) {
        g.data.push_back(static_cast<uint8_t>(v & 0xFF));
        g.data.push_back(static_cast<uint8_t>(v >> 8));
    }
    return g;
}

// Red, green, blue; black is transparent.
inline Glyph glyph_24bit(uint16_t code, int width, int height, int top, const std::vector<Rgb>& pixels) {
    Glyph g{code, 0, static_cast<uint8_t>(height), static_cast<uint8_t>(top), static_cast<uint8_t>(width), {}};
    for (const Rgb& p : pixels) {
        g.data.push_back(p.red);
        g.data.push_back(p.green);
        g.data.push_back(p.blue);
    }
    return g;
}

inline uint16_t pack_x555(Rgb c) {
    return static_cast<uint16_t>((c.red >> 3) << 10 | (c.green >> 3) << 5 | (c.blue >> 3));
}

}  // namespace ufn

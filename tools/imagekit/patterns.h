// Pictures made in code, for demo data and for tools run without input
// pictures: a title screen with a caption in block letters, and a
// checkerboard texture.
#pragma once

#include <cmath>
#include <cstring>
#include <string>

#include "tools/imagekit/picture.h"

namespace imagekit {

// 5 x 7 block letters, one row per byte, bit 4 the left column.
inline const uint8_t* glyph(char c) {
    struct Glyph {
        char c;
        uint8_t rows[7];
    };
    // The match is exact, so lower-case letters have no entry. Reading a row: in 'L', 0x10 lights
    // only the left column and 0x1F all five. The table is static, so the returned rows stay valid
    // after the call.
    static const Glyph glyphs[] = {
        {'A', {0x0E, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}}, {'D', {0x1E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x1E}},
        {'E', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x1F}}, {'G', {0x0E, 0x11, 0x10, 0x17, 0x11, 0x11, 0x0F}},
        {'I', {0x0E, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0E}}, {'K', {0x11, 0x12, 0x14, 0x18, 0x14, 0x12, 0x11}},
        {'L', {0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x1F}}, {'N', {0x11, 0x19, 0x15, 0x13, 0x11, 0x11, 0x11}},
        {'O', {0x0E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}}, {'R', {0x1E, 0x11, 0x11, 0x1E, 0x14, 0x12, 0x11}},
        {'S', {0x0F, 0x10, 0x10, 0x0E, 0x01, 0x01, 0x1E}}, {'T', {0x1F, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04}},
        {'U', {0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}}, {'V', {0x11, 0x11, 0x11, 0x11, 0x11, 0x0A, 0x04}},
        {'W', {0x11, 0x11, 0x11, 0x15, 0x15, 0x15, 0x0A}}, {'.', {0x00, 0x00, 0x00, 0x00, 0x00, 0x0C, 0x0C}},
        {'B', {0x1E, 0x11, 0x11, 0x1E, 0x11, 0x11, 0x1E}}, {'C', {0x0E, 0x11, 0x10, 0x10, 0x10, 0x11, 0x0E}},
        {'F', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x10}}, {'H', {0x11, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}},
        {'M', {0x11, 0x1B, 0x15, 0x15, 0x11, 0x11, 0x11}}, {'P', {0x1E, 0x11, 0x11, 0x1E, 0x10, 0x10, 0x10}},
        {'X', {0x11, 0x11, 0x0A, 0x04, 0x0A, 0x11, 0x11}}, {'Y', {0x11, 0x11, 0x0A, 0x04, 0x04, 0x04, 0x04}},
        {'Z', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x10, 0x1F}}, {'J', {0x07, 0x02, 0x02, 0x02, 0x02, 0x12, 0x0C}},
        {'0', {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}}, {'1', {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E}},
        {'2', {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}}, {'3', {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E}},
        {'4', {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02}}, {'5', {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E}},
        {'6', {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E}}, {'7', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08}},
        {'8', {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E}}, {'9', {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C}},
        {'Q', {0x0E, 0x11, 0x11, 0x11, 0x15, 0x12, 0x0D}},
        {'+', {0x00, 0x04, 0x04, 0x1F, 0x04, 0x04, 0x00}}, {'-', {0x00, 0x00, 0x00, 0x1F, 0x00, 0x00, 0x00}},
        {'?', {0x0E, 0x11, 0x01, 0x02, 0x04, 0x00, 0x04}}, {'/', {0x01, 0x01, 0x02, 0x04, 0x08, 0x10, 0x10}},
    };
    for (const Glyph& g : glyphs)
        if (g.c == c) return g.rows;
    return nullptr;  // blank
}

// Block letters `scale` pixels to a dot, centred on (cx, cy).
inline void draw_text(Picture& p, const std::string& text, int cx, int cy, int scale, sColour colour) {
    // Five columns of dots plus one blank column between letters.
    const int advance = 6 * scale;
    // The blank column after the last letter is not counted, or the text would sit left of centre.
    // Three letters at scale 2 advance 12 each and span 34 pixels, so they start at cx - 17.
    const int left = cx - (static_cast<int>(text.size()) * advance - scale) / 2;
    const int top = cy - 7 * scale / 2;
    for (size_t i = 0; i < text.size(); ++i) {
        const uint8_t* rows = glyph(text[i]);
        // The place of a letter comes from i, so a skipped character still leaves a gap one
        // advance wide; this is how spaces work.
        if (rows == nullptr) continue;
        for (int r = 0; r < 7; ++r)
            for (int c = 0; c < 5; ++c) {
                if (!(rows[r] & (0x10 >> c))) continue;
                for (int y = 0; y < scale; ++y)
                    for (int x = 0; x < scale; ++x) {
                        const int px = left + static_cast<int>(i) * advance + c * scale + x, py = top + r * scale + y;
                        // Clipped pixel by pixel: a caption too wide for the picture loses its
                        // ends and writes nothing outside.
                        if (px >= 0 && py >= 0 && px < p.width && py < p.height) p.at(px, py) = colour;
                    }
            }
    }
}

// Runs from a at t = 0 to b at t = 1; mix(90, 40, 0.5) gives 65. With a and b in 0..255, t must
// stay in 0..1 for the result to fit the byte.
inline uint8_t mix(int a, int b, double t) { return static_cast<uint8_t>(std::lround(a + (b - a) * t)); }

// Dusk over hills: a sky from deep blue to orange, a low sun, dark ridges,
// and the caption in the sky.
inline Picture title_screen(int width, int height, const std::string& caption) {
    Picture p(width, height);
    const int horizon = height * 2 / 3;
    for (int y = 0; y < height; ++y) {
        // Stays at 1 from the horizon down. A picture one row high has horizon 0 and divides 0 by
        // 0; std::min then returns its first argument, so 1.0 has to come first.
        const double t = std::min(1.0, static_cast<double>(y) / horizon);
        // Colours are listed blue, green, red, alpha: the red part rises from 20 to 230 while the
        // blue falls from 90 to 40.
        const sColour sky = {mix(90, 40, t), mix(30, 110, t), mix(20, 230, t), 255};
        for (int x = 0; x < width; ++x) p.at(x, y) = sky;
    }
    // At height 480 the horizon is row 320 and the sun spans rows 256 to 336, so its foot reaches
    // below the horizon. The ridges must be painted after it to hide that part.
    const int sun_x = width * 7 / 10, sun_y = horizon - height / 20, sun_r = height / 12;
    for (int y = sun_y - sun_r; y <= sun_y + sun_r; ++y)
        for (int x = sun_x - sun_r; x <= sun_x + sun_r; ++x)
            if (x >= 0 && y >= 0 && x < width && y < height && (x - sun_x) * (x - sun_x) + (y - sun_y) * (y - sun_y) <= sun_r * sun_r)
                p.at(x, y) = {120, 220, 255, 255};
    // The second ridge starts a tenth of the height lower and is painted over the first, so it
    // looks nearer.
    for (int ridge = 0; ridge < 2; ++ridge) {
        const sColour ground = ridge == 0 ? sColour{50, 40, 45, 255} : sColour{20, 22, 18, 255};
        for (int x = 0; x < width; ++x) {
            const double phase = x * (ridge == 0 ? 0.013 : 0.021);
            // The two sines together stay within 1.5 either way, so at height 480 a crest strays
            // at most 51 rows from its base line.
            const int top = horizon + ridge * height / 10 -
                            static_cast<int>(height / 14 * (std::sin(phase) + 0.5 * std::sin(2.7 * phase + ridge)));
            // The fill runs to the bottom edge; a crest above the picture starts at row 0.
            for (int y = std::max(top, 0); y < height; ++y) p.at(x, y) = ground;
        }
    }
    // Drawn last so that nothing covers it. The scale is 8 at height 480, and the lower limit of 1
    // keeps the letters visible in pictures under 60 rows.
    draw_text(p, caption, width / 2, height / 4, std::max(1, height / 60), {235, 240, 250, 255});
    return p;
}

// Squares of `cell` pixels in two colours, with a border line on each.
inline Picture checker(int width, int height, int cell) {
    Picture p(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Squares whose column and row numbers add up to an odd number take the second colour.
            // cell is a divisor here, so it must not be 0.
            const bool odd = ((x / cell) + (y / cell)) & 1;
            // Only the first row and column of a square are border, so neighbours share a single
            // line: with cell 8 the lines fall at 0, 8, 16.
            const bool edge = x % cell == 0 || y % cell == 0;
            p.at(x, y) = edge ? sColour{30, 30, 30, 255} : odd ? sColour{40, 140, 60, 255} : sColour{200, 190, 170, 255};
        }
    return p;
}

}  // namespace imagekit

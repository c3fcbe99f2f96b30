// Ground texture pages and their index: textures of one side laid out in
// a grid on page C, the same pictures at twice and four times the size on
// pages B and A, the distance textures, and "GNDTEX.FTI" (version 4) whose
// points give each square as fractions of page C. Each texture is drawn
// once at page A's resolution and halved for B and C so the levels match.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "tools/imagekit/picture.h"

namespace ground_pages {

// Colour of texture `id` (1-based) at (u, v) in 0..1 over its square.
using Painter = std::function<sColour(int id, double u, double v)>;

inline uint8_t byte(double v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0, 255.0))); }
inline sColour rgb(double r, double g, double b) { return {byte(b), byte(g), byte(r), 255}; }

// Periodic noise over the unit square: sums of waves whole across it, so a
// texture painted with it repeats seamlessly.
inline double waves(double u, double v, int seed) {
    constexpr double PI = 3.14159265358979323846;
    const double a = 2 * PI * u, b = 2 * PI * v;
    return (std::sin(3 * a + seed) * std::cos(2 * b + 2 * seed) + 0.6 * std::sin(7 * a + 5 * b + seed) +
            0.4 * std::cos(11 * a - 6 * b + 3 * seed) + 0.3 * std::sin(17 * b + 13 * a)) /
           2.3;
}

struct Layout {
    int textures = 6;
    int side = 64;    // on page C
    int across = 4;   // textures per row of page C
    int rows = 0;     // rows of page C; 0: as many as the textures need
    int page_c_width() const { return across * side; }
    int page_c_height() const { return std::max(rows, (textures + across - 1) / across) * side; }
    // Page C origin of texture id.
    int left(int id) const { return ((id - 1) % across) * side; }
    int top(int id) const { return ((id - 1) / across) * side; }
};

// Page at `scale` times page C (4 for A, 2 for B, 1 for C), filled by
// drawing at page A's resolution and halving.
inline imagekit::Picture page(const Layout& l, int scale, const Painter& paint) {
    const int s4 = l.side * 4;
    imagekit::Picture a(l.page_c_width() * 4, l.page_c_height() * 4, {0, 0, 0, 255});
    for (int id = 1; id <= l.textures; ++id)
        for (int y = 0; y < s4; ++y)
            for (int x = 0; x < s4; ++x)
                a.at(l.left(id) * 4 + x, l.top(id) * 4 + y) = paint(id, (x + 0.5) / s4, (y + 0.5) / s4);
    for (int k = 4; k > scale; k /= 2) a = imagekit::half_size(a);
    return a;
}

// "GNDTEX.FTI": a word and the version, then per texture its id, a name,
// the point count and four points (bottom left, top left, top right,
// bottom right) as fractions of page C in 1/65536.
inline std::string fti_text(const Layout& l) {
    std::string out = "GNDTEX 4\n";
    const double w = l.page_c_width(), h = l.page_c_height();
    auto fu = [&](int x) { return static_cast<int>(x * 65536.0 / w); };
    auto fv = [&](int y) { return static_cast<int>(y * 65536.0 / h); };
    for (int id = 1; id <= l.textures; ++id) {
        const int x0 = l.left(id), y0 = l.top(id), x1 = x0 + l.side, y1 = y0 + l.side;
        char line[160];
        std::snprintf(line, sizeof line, "%d tex%02d 4 %d %d %d %d %d %d %d %d\n", id, id, fu(x0), fv(y1), fu(x0),
                      fv(y0), fu(x1), fv(y0), fu(x1), fv(y1));
        out += line;
    }
    return out;
}

// `count` (1, 2 or 4) distance textures of 64 x 64 side by side.
inline imagekit::Picture distance_page(int count, const std::function<sColour(int, double, double)>& paint) {
    imagekit::Picture p(count == 1 ? 64 : 128, count == 4 ? 128 : 64);
    for (int i = 0; i < count; ++i)
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x)
                p.at((i & 1) * 64 + x, ((i >> 1) & 1) * 64 + y) = paint(i, (x + 0.5) / 64, (y + 0.5) / 64);
    return p;
}

// A tile of a page: the part at (column, row) of tiles w x h.
inline imagekit::Picture tile(const imagekit::Picture& p, int column, int row, int w, int h) {
    imagekit::Picture t(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) t.at(x, y) = p.at(column * w + x, row * h + y);
    return t;
}

}  // namespace ground_pages

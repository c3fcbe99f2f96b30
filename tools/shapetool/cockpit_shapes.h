// The virtual cockpit's models and their texture "Hole2.SUR", the gunner's
// helmet and hand, the 2D panel's dial shapes, and "cockvert.dat": the
// vertex numbers the cockpit looks its glass, compass card, instrument
// lights and horizon displays up by.
//
// Cockpit units are world units (1024 a metre) in the cockpit's frame: x to
// the right, y up, z ahead; the files hold twice these. The pilot's eye
// sits at about (0, 5000, -3980). The instrument panel is a plane tilted
// back by 886 (1/65536 turn) and moved by (0, 1536, 614); everything on it
// is given in its plane (px right, py up). The panel is a grid of tiles
// with holes where the instruments are: the dial faces (the light layer
// "vkcocklt.fsd", drawn unlit) fill the dials' holes, the compass card, the
// warning-light panel and the two horizon displays the others. The view
// draws an instance's polygons back to front, so nothing on the panel
// overlaps anything else. Header only: tests write the same files.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "tools/imagekit/picture.h"
#include "tools/imagekit/sur_write.h"
#include "tools/shapetool/demo_shapes.h"
#include "tools/shapetool/effect_shapes.h"
#include "tools/shapetool/shape_model.h"
#include "tools/shapetool/texture_index_write.h"

namespace shapekit {

// ---- the texture: 128 x 128, its top-left 32 x 32 the warning-light panel

inline constexpr int COCKPIT_ATLAS_SIDE = 128;
inline constexpr uint16_t COCKPIT_GLASS_COLOUR = 0xFD;  // translucent (the average mode)

// Cells of the atlas (x, y, size) and the texture ids that map onto them.
struct CockpitCell {
    int32_t id;
    int x, y, w, h;
};
enum CockpitTexture : int32_t {
    CT_PANEL = 1, CT_FRAME, CT_GLASS, CT_COMPASS, CT_SKY, CT_GROUND, CT_LIGHTS, CT_HELMET, CT_HAND,
    CT_DIAL, CT_RADAR, CT_NEEDLE, CT_NEEDLE2, CT_CRACKS
};
inline const std::array<CockpitCell, 14>& cockpit_cells() {
    static const std::array<CockpitCell, 14> cells = {{{CT_PANEL, 32, 0, 16, 16},
                                                       {CT_FRAME, 48, 0, 16, 16},
                                                       {CT_GLASS, 32, 16, 16, 16},
                                                       {CT_COMPASS, 0, 32, 32, 32},
                                                       {CT_SKY, 32, 32, 16, 16},
                                                       {CT_GROUND, 48, 32, 16, 16},
                                                       {CT_LIGHTS, 0, 0, 32, 32},
                                                       {CT_HELMET, 32, 48, 16, 16},
                                                       {CT_HAND, 48, 48, 16, 16},
                                                       {CT_DIAL, 96, 0, 32, 32},
                                                       {CT_RADAR, 96, 32, 32, 32},
                                                       {CT_NEEDLE, 64, 0, 16, 16},
                                                       {CT_NEEDLE2, 80, 0, 16, 16},
                                                       {CT_CRACKS, 64, 32, 32, 32}}};
    return cells;
}
inline CockpitCell cockpit_cell(int32_t id) {
    for (const CockpitCell& c : cockpit_cells())
        if (c.id == id) return c;
    return cockpit_cells()[0];
}

// The warning lights' cells on the light panel (column, row) and whether
// the cell is 2 x 2 (lights 0-8) or 4 x 4; the unlit and lit swatches the
// cockpit copies from.
inline constexpr std::array<std::array<int, 2>, 23> WARNING_LIGHT_CELLS = {{
    {3, 1}, {6, 1}, {9, 1}, {12, 1}, {15, 1}, {18, 1}, {21, 1}, {24, 1}, {27, 1},
    {21, 26}, {15, 26}, {9, 26}, {3, 26}, {21, 19}, {15, 19}, {9, 19}, {3, 19},
    {21, 12}, {15, 12}, {9, 12}, {3, 12}, {21, 5}, {15, 5}}};
inline constexpr int UNLIT_SWATCH_X = 28, UNLIT_SWATCH_Y = 24, LIT_SWATCH_X = 28, LIT_SWATCH_Y = 28;
inline constexpr sColour LIGHT_UNLIT = {20, 30, 60, 255}, LIGHT_LIT = {40, 200, 255, 255};

namespace cockpit_detail {

inline void fill(imagekit::Picture& p, int x0, int y0, int w, int h, sColour c) {
    for (int y = y0; y < y0 + h; ++y)
        for (int x = x0; x < x0 + w; ++x) p.at(x, y) = c;
}

// A round face in a square cell: dark disc, light ring of 12 ticks whose
// outer edge lies `inset` texels inside the disc's.
inline void dial_face(imagekit::Picture& p, const CockpitCell& c, sColour face, sColour ticks, sColour back,
                      double inset = 1) {
    const double r = c.w / 2.0 - 0.5, cx = c.x + r, cy = c.y + r;
    for (int y = c.y; y < c.y + c.h; ++y)
        for (int x = c.x; x < c.x + c.w; ++x) {
            const double dx = x - cx, dy = y - cy, d = std::sqrt(dx * dx + dy * dy);
            const double turn = std::atan2(dy, dx) / (2 * M_PI) * 12;
            const bool tick = d > r - inset - 2 && d <= r - inset && std::abs(turn - std::round(turn)) < 0.12;
            p.at(x, y) = d > r ? back : tick ? ticks : face;
        }
}

inline void cracks(imagekit::Picture& p, const CockpitCell& c) {
    fill(p, c.x, c.y, c.w, c.h, {150, 140, 130, 255});
    const int rays[7][2] = {{31, 4}, {0, 9}, {27, 31}, {2, 30}, {16, 0}, {31, 20}, {9, 31}};
    for (const auto& r : rays)
        for (int k = 0; k <= 32; ++k) {
            const int x = c.x + 13 + (r[0] - 13) * k / 32, y = c.y + 15 + (r[1] - 15) * k / 32;
            p.at(x, y) = {235, 235, 235, 255};
        }
}

}  // namespace cockpit_detail

inline imagekit::Picture cockpit_atlas() {
    using namespace cockpit_detail;
    imagekit::Picture p(COCKPIT_ATLAS_SIDE, COCKPIT_ATLAS_SIDE, {40, 40, 40, 255});
    // The light panel: dark plate, every light's cell unlit, the swatches.
    fill(p, 0, 0, 32, 32, {28, 28, 28, 255});
    for (size_t n = 0; n < WARNING_LIGHT_CELLS.size(); ++n) {
        const int size = n <= 8 ? 2 : 4;
        fill(p, WARNING_LIGHT_CELLS[n][0], WARNING_LIGHT_CELLS[n][1], size, size, LIGHT_UNLIT);
    }
    fill(p, UNLIT_SWATCH_X, UNLIT_SWATCH_Y, 4, 4, LIGHT_UNLIT);
    fill(p, LIT_SWATCH_X, LIT_SWATCH_Y, 4, 4, LIGHT_LIT);
    const auto cell = [&](int32_t id, sColour c) {
        const CockpitCell k = cockpit_cell(id);
        fill(p, k.x, k.y, k.w, k.h, c);
    };
    cell(CT_PANEL, {62, 66, 64, 255});
    cell(CT_FRAME, {30, 34, 32, 255});
    cell(CT_GLASS, {150, 130, 110, 255});
    cell(CT_SKY, {210, 150, 70, 255});
    cell(CT_GROUND, {40, 80, 120, 255});
    cell(CT_HELMET, {110, 150, 140, 255});
    cell(CT_HAND, {60, 100, 140, 255});
    cell(CT_NEEDLE, {240, 240, 240, 255});
    cell(CT_NEEDLE2, {40, 220, 240, 255});
    dial_face(p, cockpit_cell(CT_DIAL), {12, 12, 12, 255}, {230, 230, 230, 255}, {62, 66, 64, 255});
    dial_face(p, cockpit_cell(CT_RADAR), {10, 40, 10, 255}, {60, 160, 60, 255}, {62, 66, 64, 255});
    // The compass card turns inside its quad: its ticks and north mark stay
    // within the circle the quad's corners sweep.
    dial_face(p, cockpit_cell(CT_COMPASS), {20, 20, 20, 255}, {230, 230, 230, 255}, {20, 20, 20, 255}, 5);
    const CockpitCell compass = cockpit_cell(CT_COMPASS);
    fill(p, compass.x + 14, compass.y + 6, 4, 5, {30, 30, 230, 255});
    cracks(p, cockpit_cell(CT_CRACKS));
    return p;
}

// One record per cell, its four corners in polygon order: top-left,
// top-right, bottom-right, bottom-left of the cell (one texel in).
inline std::string cockpit_texture_index() {
    TextureIndex index;
    index.version = 4;
    constexpr int32_t TEXEL = 65536 / COCKPIT_ATLAS_SIDE;
    for (const CockpitCell& c : cockpit_cells()) {
        if (c.id == CT_COMPASS) {  // the inner square, whose corners stay on the card as it turns
            const int32_t cu = (c.x + c.w / 2) * TEXEL, cv = (c.y + c.h / 2) * TEXEL, h = 11 * TEXEL;
            index.records.push_back({c.id, {{cu - h, cv - h}, {cu + h, cv - h}, {cu + h, cv + h}, {cu - h, cv + h}}, "Hole2", 0, 0});
            continue;
        }
        const int32_t in = c.id == CT_LIGHTS ? 0 : 1;
        const int32_t u0 = (c.x + in) * TEXEL, u1 = (c.x + c.w - in) * TEXEL - (in ? 0 : 1);
        const int32_t v0 = (c.y + in) * TEXEL, v1 = (c.y + c.h - in) * TEXEL - (in ? 0 : 1);
        index.records.push_back({c.id, {{u0, v0}, {u1, v0}, {u1, v1}, {u0, v1}}, "Hole2", 0, 0});
    }
    return write_fti(index);
}

// ---- the model

inline constexpr int32_t COCKPIT_PANEL_TILT = 886;  // 1/65536 turn, top leaning away
inline constexpr std::array<int32_t, 3> COCKPIT_PANEL_SHIFT = {0, 1536, 614};

// A panel-plane point in cockpit units: tilted about x, then moved.
inline std::array<int32_t, 3> panel_to_cockpit(double px, double py, double pz = 0) {
    const double a = COCKPIT_PANEL_TILT * 2 * M_PI / 65536;
    const double y = py * std::cos(a) - pz * std::sin(a), z = py * std::sin(a) + pz * std::cos(a);
    return {static_cast<int32_t>(std::lround(px)) + COCKPIT_PANEL_SHIFT[0],
            static_cast<int32_t>(std::lround(y)) + COCKPIT_PANEL_SHIFT[1],
            static_cast<int32_t>(std::lround(z)) + COCKPIT_PANEL_SHIFT[2]};
}

// The vertex tables of "cockvert.dat", in the file's order.
struct CockpitVertexTables {
    std::array<int32_t, 12> glass{};      // three quads
    std::array<int32_t, 4> compass{};     // the card's quad
    std::array<int32_t, 28> lights{};     // seven groups of four
    std::array<int32_t, 9> horizon0{};    // a 3 x 3 grid, rows from the top
    std::array<int32_t, 9> horizon1{};
};

inline std::string write_cockvert(const CockpitVertexTables& t) {
    std::ostringstream out;
    const auto table = [&](const char* label, const int32_t* v, size_t n) {
        out << label << ' ' << n << '\n';
        for (size_t i = 0; i < n; ++i) out << v[i] << (i + 1 == n ? '\n' : ' ');
    };
    table("glass", t.glass.data(), t.glass.size());
    table("compass", t.compass.data(), t.compass.size());
    table("lights", t.lights.data(), t.lights.size());
    table("horizon0", t.horizon0.data(), t.horizon0.size());
    table("horizon1", t.horizon1.data(), t.horizon1.size());
    return out.str();
}

// A rectangle of the panel plane in whole grid steps.
struct PanelHole {
    int x0, y0, x1, y1;  // panel units
};
inline constexpr int PANEL_STEP = 200;
inline constexpr int PANEL_LEFT = -2000, PANEL_RIGHT = 2000, PANEL_BOTTOM = -200, PANEL_TOP = 2400;
// The dial faces (dials 0, 4, 1, 5, the clock, the radar), then the
// warning-light panel, the compass card and the two horizon displays.
inline constexpr std::array<PanelHole, 6> DIAL_HOLES = {{{-1000, 1600, -600, 2000},
                                                         {800, 1600, 1200, 2000},
                                                         {800, 800, 1200, 1200},
                                                         {800, 200, 1400, 600},
                                                         {1400, 200, 1800, 600},
                                                         {1400, 800, 2000, 1400}}};
inline constexpr PanelHole LIGHT_HOLE = {-400, 1600, 400, 2000};
inline constexpr PanelHole COMPASS_HOLE = {-200, 200, 400, 800};
inline constexpr std::array<PanelHole, 2> HORIZON_HOLES = {{{-1400, 800, -400, 1400}, {-1800, 200, -1000, 600}}};

struct CockpitModels {
    ShapeModel plain, glazed, lights;
    CockpitVertexTables tables;
};

namespace cockpit_detail {

inline uint16_t textured(int32_t id) { return static_cast<uint16_t>(id << 8 | TEXTURED_COLOUR); }

class Builder {
public:
    explicit Builder(ShapeLevel& level) : level_(level) {}
    // Cockpit units in, file units stored.
    uint16_t point(const std::array<int32_t, 3>& p) {
        level_.points.push_back({2 * p[0], 2 * p[1], 2 * p[2]});
        return static_cast<uint16_t>(level_.points.size() - 1);
    }
    uint16_t panel(double px, double py, double pz = 0) { return point(panel_to_cockpit(px, py, pz)); }
    void quad(uint16_t colour, std::vector<uint16_t> corners) { level_.polygons.push_back({colour, corners}); }
    // A rectangle of the panel plane seen from the pilot (top-left first).
    std::array<uint16_t, 4> panel_rect(const PanelHole& r, double pz = 0) {
        return {panel(r.x0, r.y1, pz), panel(r.x1, r.y1, pz), panel(r.x1, r.y0, pz), panel(r.x0, r.y0, pz)};
    }

private:
    ShapeLevel& level_;
};

inline bool in_hole(int x, int y, const PanelHole& h) { return x >= h.x0 && x < h.x1 && y >= h.y0 && y < h.y1; }

inline bool panel_tile_open(int x, int y) {
    for (const PanelHole& h : DIAL_HOLES)
        if (in_hole(x, y, h)) return true;
    for (const PanelHole& h : HORIZON_HOLES)
        if (in_hole(x, y, h)) return true;
    return in_hole(x, y, LIGHT_HOLE) || in_hole(x, y, COMPASS_HOLE);
}

// The panel's tiles, sharing the grid's points; the four corners of each
// hole are grid points too (the instrument lights average them).
inline void panel_tiles(Builder& b, std::vector<std::vector<uint16_t>>& grid) {
    for (int y = PANEL_BOTTOM; y <= PANEL_TOP; y += PANEL_STEP) {
        grid.emplace_back();
        for (int x = PANEL_LEFT; x <= PANEL_RIGHT; x += PANEL_STEP) grid.back().push_back(b.panel(x, y));
    }
    for (int y = PANEL_BOTTOM; y < PANEL_TOP; y += PANEL_STEP)
        for (int x = PANEL_LEFT; x < PANEL_RIGHT; x += PANEL_STEP) {
            if (panel_tile_open(x, y)) continue;
            const size_t i = static_cast<size_t>((x - PANEL_LEFT) / PANEL_STEP);
            const size_t j = static_cast<size_t>((y - PANEL_BOTTOM) / PANEL_STEP);
            b.quad(textured(CT_PANEL), {grid[j + 1][i], grid[j + 1][i + 1], grid[j][i + 1], grid[j][i]});
        }
}

inline std::array<int32_t, 4> hole_corners(const std::vector<std::vector<uint16_t>>& grid, const PanelHole& h) {
    const auto at = [&](int x, int y) {
        return static_cast<int32_t>(grid[static_cast<size_t>((y - PANEL_BOTTOM) / PANEL_STEP)]
                                        [static_cast<size_t>((x - PANEL_LEFT) / PANEL_STEP)]);
    };
    return {at(h.x0, h.y1), at(h.x1, h.y1), at(h.x1, h.y0), at(h.x0, h.y0)};
}

// A horizon display: a 3 x 3 grid of points, the upper two quads sky, the
// lower two ground; the cockpit moves the points with pitch and roll.
inline std::array<int32_t, 9> horizon_display(Builder& b, const PanelHole& h) {
    std::array<int32_t, 9> v{};
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col)
            v[static_cast<size_t>(row * 3 + col)] =
                b.panel(h.x0 + (h.x1 - h.x0) * col / 2.0, h.y1 - (h.y1 - h.y0) * row / 2.0);
    const auto p = [&](int i) { return static_cast<uint16_t>(v[static_cast<size_t>(i)]); };
    b.quad(textured(CT_SKY), {p(0), p(1), p(4), p(3)});
    b.quad(textured(CT_SKY), {p(1), p(2), p(5), p(4)});
    b.quad(textured(CT_GROUND), {p(3), p(4), p(7), p(6)});
    b.quad(textured(CT_GROUND), {p(4), p(5), p(8), p(7)});
    return v;
}

// A box-like slab between two corners, its faces seen from outside.
inline void slab(Builder& b, uint16_t colour, std::array<int32_t, 3> lo, std::array<int32_t, 3> hi) {
    for (const auto& f : box_faces()) {
        std::vector<uint16_t> corners;
        for (const Corner& c : f)
            corners.push_back(b.point({c.x < 0 ? lo[0] : hi[0], c.y < 0 ? lo[1] : hi[1], c.z < 0 ? lo[2] : hi[2]}));
        b.quad(colour, corners);
    }
}

// The pilot's surroundings: side walls and floor, the glare shield over
// the panel and the canopy bow with its posts.
inline void frame(Builder& b) {
    const uint16_t c = textured(CT_FRAME);
    const auto wall = [&](int32_t x, bool left) {
        const uint16_t a = b.point({x, 1200, -5000}), d = b.point({x, 3900, -5000});
        const uint16_t e = b.point({x, 3900, 5200}), f = b.point({x, 1200, 5200});
        b.quad(c, left ? std::vector<uint16_t>{d, e, f, a} : std::vector<uint16_t>{e, d, a, f});
    };
    wall(-2100, true);
    wall(2100, false);
    const uint16_t f0 = b.point({-2100, 1200, 5200}), f1 = b.point({2100, 1200, 5200});
    const uint16_t f2 = b.point({2100, 1200, -5000}), f3 = b.point({-2100, 1200, -5000});
    b.quad(c, {f0, f1, f2, f3});  // the floor, seen from above
    const auto top = panel_to_cockpit(0, PANEL_TOP);
    const uint16_t s0 = b.panel(PANEL_LEFT, PANEL_TOP), s1 = b.panel(PANEL_RIGHT, PANEL_TOP);
    const uint16_t s2 = b.point({PANEL_RIGHT, top[1] + 150, top[2] - 700});
    const uint16_t s3 = b.point({PANEL_LEFT, top[1] + 150, top[2] - 700});
    b.quad(c, {s3, s2, s1, s0});
    slab(b, c, {-2100, 3900, 600}, {-1980, 6300, 720});
    slab(b, c, {1980, 3900, 600}, {2100, 6300, 720});
    slab(b, c, {-2100, 6300, 600}, {2100, 6420, 720});
}

// The gunner's windscreen: three panes side by side, sharing their edges.
inline std::array<int32_t, 12> windscreen(Builder& b, bool glazed) {
    std::array<uint16_t, 4> top{}, bottom{};
    const int32_t xs[4] = {-2000, -670, 670, 2000};
    for (int i = 0; i < 4; ++i) {
        top[static_cast<size_t>(i)] = b.point({xs[i], 4700, 4500});
        bottom[static_cast<size_t>(i)] = b.point({xs[i], 3000, 5200});
    }
    std::array<int32_t, 12> quads{};
    for (size_t k = 0; k < 3; ++k) {
        const std::vector<uint16_t> q = {top[k], top[k + 1], bottom[k + 1], bottom[k]};
        for (size_t i = 0; i < 4; ++i) quads[k * 4 + i] = q[i];
        if (glazed) b.quad(static_cast<uint16_t>(CT_GLASS << 8 | COCKPIT_GLASS_COLOUR), q);
    }
    return quads;
}

}  // namespace cockpit_detail

// "vkcock.fsd" (no glass), "vkcock2.fsd" (the gunner's glass, translucent)
// and the light layer "vkcocklt.fsd", with the tables of "cockvert.dat".
// The two models share one point list, hence one numbering.
inline CockpitModels cockpit_models() {
    using namespace cockpit_detail;
    CockpitModels out;
    for (int glazed = 0; glazed < 2; ++glazed) {
        ShapeLevel level;
        level.range = 100;
        Builder b(level);
        std::vector<std::vector<uint16_t>> grid;
        panel_tiles(b, grid);
        CockpitVertexTables& t = out.tables;
        const auto lights = b.panel_rect(LIGHT_HOLE);
        b.quad(textured(CT_LIGHTS), {lights[0], lights[1], lights[2], lights[3]});
        const auto card = b.panel_rect(COMPASS_HOLE);
        b.quad(textured(CT_COMPASS), {card[0], card[1], card[2], card[3]});
        for (size_t i = 0; i < 4; ++i) t.compass[i] = card[i];
        t.horizon0 = horizon_display(b, HORIZON_HOLES[0]);
        t.horizon1 = horizon_display(b, HORIZON_HOLES[1]);
        // Dials 0-5 by their faces: 0, 1, the clock twice, 4, 5; the
        // waypoint needle by the compass card.
        const size_t face_of_dial[6] = {0, 2, 4, 4, 1, 3};
        for (size_t d = 0; d < 6; ++d) {
            const auto c = hole_corners(grid, DIAL_HOLES[face_of_dial[d]]);
            for (size_t i = 0; i < 4; ++i) t.lights[d * 4 + i] = c[i];
        }
        for (size_t i = 0; i < 4; ++i) t.lights[24 + i] = card[(i + 1) % 4];
        frame(b);
        t.glass = windscreen(b, glazed != 0);
        (glazed ? out.glazed : out.plain).levels.push_back(level);
    }
    ShapeLevel lit;
    lit.range = 100;
    Builder b(lit);
    for (size_t i = 0; i < DIAL_HOLES.size(); ++i) {
        const auto r = b.panel_rect(DIAL_HOLES[i], 5);
        b.quad(cockpit_detail::textured(i == 5 ? CT_RADAR : CT_DIAL), {r[0], r[1], r[2], r[3]});
    }
    out.lights.levels.push_back(lit);
    return out;
}

// A textured box about the origin in cockpit units, one level.
inline ShapeModel cockpit_box(int32_t id, std::array<int32_t, 3> lo, std::array<int32_t, 3> hi) {
    ShapeLevel level;
    level.range = 100;
    cockpit_detail::Builder b(level);
    cockpit_detail::slab(b, cockpit_detail::textured(id), lo, hi);
    ShapeModel m;
    m.levels.push_back(level);
    return m;
}

// A flat quad facing the viewer (-z), two-sided, in cockpit units.
inline ShapeModel cockpit_card(int32_t id, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    ShapeLevel level;
    level.range = 100;
    level.points = {{2 * x0, 2 * y1, 0}, {2 * x1, 2 * y1, 0}, {2 * x1, 2 * y0, 0}, {2 * x0, 2 * y0, 0}};
    add_two_sided(level, cockpit_detail::textured(id), {0, 1, 2, 3});
    ShapeModel m;
    m.levels.push_back(level);
    return m;
}

inline std::vector<DemoFile> cockpit_shape_files() {
    const CockpitModels models = cockpit_models();
    std::vector<DemoFile> files;
    const std::string index = cockpit_texture_index();
    const auto add = [&](const std::string& name, const ShapeModel& m) {
        files.push_back({name + ".fsd", write_fsd(m)});
        files.push_back({name + ".FTI", index});
    };
    add("vkcock", models.plain);
    add("vkcock2", models.glazed);
    add("vkcocklt", models.lights);
    add("helmet", cockpit_box(CT_HELMET, {-260, -300, -280}, {260, 320, 300}));
    add("hand", cockpit_box(CT_HAND, {-90, -60, -120}, {90, 60, 120}));
    files.push_back({"cockvert.dat", write_cockvert(models.tables)});
    const imagekit::Bytes sur = imagekit::write_sur(imagekit::sur_spec(3, imagekit::mip_chain(cockpit_atlas(), 0)));
    files.push_back({"Hole2.SUR", std::string(sur.begin(), sur.end())});
    return files;
}

// The same shapes in plain colours without their textures, and the vertex
// tables: what tests and fuzz targets read without a display.
inline std::vector<DemoFile> plain_cockpit_shape_files() {
    std::vector<DemoFile> out;
    for (const DemoFile& f : cockpit_shape_files()) {
        if (f.name.ends_with(".FTI") || f.name.ends_with(".SUR")) continue;
        if (!f.name.ends_with(".fsd")) {
            out.push_back(f);
            continue;
        }
        ShapeModel model;
        if (!read_fsd(f.bytes, model)) continue;
        for (ShapeLevel& level : model.levels)
            for (ShapePoly& poly : level.polygons) poly.colour &= 0xFF;
        out.push_back({f.name, write_fsd(model)});
    }
    return out;
}

}  // namespace shapekit

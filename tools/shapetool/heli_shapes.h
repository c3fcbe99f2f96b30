// The player helicopter's shapes: one low-poly shape per part of its part
// table (fuselage, rotors still and spinning, engines, nose, wings, pivots,
// gun, undercarriage, stabilators, sight, heads, canopy), the software
// renderer's "s" twin of every normal shape, the collision hull
// "vkcol.fsd", the tail boom that breaks off "vktail.fsd" and the demo
// hangar. Each part is modelled about its own place on the helicopter:
// the parts the helicopter offsets (rotors, gun, wheels, sight, heads) about
// that offset, the rest in the helicopter's own axes (x right, y up, z
// ahead). Sizes follow the helicopter's contact points: nose at z 3.85 m,
// tail at -11.45 m, tail fin top 3 m up, wheels 1.08 m down at x +-1.25 m,
// wing tips at x +-3 m, main rotor radius 7.5 m.
// Header only: the tests write the same files.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/imagekit/picture.h"
#include "tools/imagekit/sur_write.h"
#include "tools/shapetool/demo_shapes.h"
#include "tools/shapetool/shape_model.h"
#include "tools/shapetool/texture_index_write.h"

namespace shapekit {

// Palette entries (the standard palette: greys 10..29, the colour cube
// 30 + 36 r + 6 g + b from 30): an olive drab airframe, darker olive
// engines, nose and gear, near-black blades.
inline constexpr uint16_t HELI_BODY = 0x73;   // r 2, g 2, b 1
inline constexpr uint16_t HELI_DARK = 0x48;   // r 1, g 1, b 0
inline constexpr uint16_t HELI_BLADE = 0x0E;  // grey 53
inline constexpr uint16_t HELI_GLASS = 0xFD;  // drawn translucent
inline constexpr uint16_t HELI_LIGHT = 0xFF;
inline constexpr uint16_t HELI_BROWN = 0x97;
inline constexpr int32_t HELI_RANGE = 3000;  // metres: one level, seen from afar

// A box between two corners in the helicopter's world units (1024 a metre);
// the file holds half world units, so every coordinate is doubled.
struct HeliBox {
    std::array<int32_t, 3> low, high;
    uint16_t colour;
};

inline void add_heli_box(ShapeLevel& level, PointSet& points, const HeliBox& b) {
    for (const auto& face : box_faces()) {
        ShapePoly poly;
        poly.colour = b.colour;
        for (const Corner& c : face) {
            const std::array<int32_t, 3> p{2 * (c.x < 0 ? b.low[0] : b.high[0]), 2 * (c.y < 0 ? b.low[1] : b.high[1]),
                                           2 * (c.z < 0 ? b.low[2] : b.high[2])};
            poly.indices.push_back(points.add(p));
        }
        level.polygons.push_back(poly);
    }
}

// Blades: flat two-sided quads from the hub out to `radius` along `axes`
// ('x', 'y' or 'z' and a sign each), `chord` wide, in the plane whose
// normal is `normal_axis`.
struct Blade {
    char along;
    int sign;
};

inline void add_blades(ShapeLevel& level, char normal_axis, int32_t radius, int32_t chord,
                       const std::vector<Blade>& blades, uint16_t colour) {
    const auto axis = [](char a) { return a == 'x' ? 0 : a == 'y' ? 1 : 2; };
    const int n = axis(normal_axis);
    for (const Blade& b : blades) {
        const int u = axis(b.along);
        const int v = 3 - n - u;  // the third axis: the chord
        const auto point = [&](int32_t along, int32_t across) {
            std::array<int32_t, 3> p{0, 0, 0};
            p[static_cast<size_t>(u)] = 2 * along * b.sign;
            p[static_cast<size_t>(v)] = 2 * across;
            return p;
        };
        const auto first = static_cast<uint16_t>(level.points.size());
        level.points.push_back(point(radius / 16, -chord / 2));
        level.points.push_back(point(radius, -chord / 2));
        level.points.push_back(point(radius, chord / 2));
        level.points.push_back(point(radius / 16, chord / 2));
        const std::vector<uint16_t> quad{first, static_cast<uint16_t>(first + 1), static_cast<uint16_t>(first + 2),
                                         static_cast<uint16_t>(first + 3)};
        level.polygons.push_back({colour, quad});
        level.polygons.push_back({colour, std::vector<uint16_t>(quad.rbegin(), quad.rend())});
    }
}

// A spinning rotor: an octagon of `radius` about the hub, both ways.
inline void add_rotor_disc(ShapeLevel& level, char normal_axis, int32_t radius, uint16_t colour) {
    const int32_t r = radius, d = radius * 7 / 10;
    const std::array<std::array<int32_t, 2>, 8> ring = {
        {{r, 0}, {d, d}, {0, r}, {-d, d}, {-r, 0}, {-d, -d}, {0, -r}, {d, -d}}};
    const auto first = static_cast<uint16_t>(level.points.size());
    for (const auto& q : ring) {
        if (normal_axis == 'y') level.points.push_back({2 * q[0], 0, 2 * q[1]});
        else level.points.push_back({0, 2 * q[0], 2 * q[1]});
    }
    // Polygons have at most four corners: the octagon as three quads.
    for (const std::array<uint16_t, 4>& q : {std::array<uint16_t, 4>{0, 1, 2, 3}, std::array<uint16_t, 4>{0, 3, 4, 7},
                                             std::array<uint16_t, 4>{4, 5, 6, 7}}) {
        std::vector<uint16_t> poly;
        for (uint16_t k : q) poly.push_back(static_cast<uint16_t>(first + k));
        level.polygons.push_back({colour, poly});
        level.polygons.push_back({colour, std::vector<uint16_t>(poly.rbegin(), poly.rend())});
    }
}

inline ShapeModel heli_boxes(const std::vector<HeliBox>& boxes) {
    ShapeModel model;
    ShapeLevel level;
    level.range = HELI_RANGE;
    PointSet points(level);
    for (const HeliBox& b : boxes) add_heli_box(level, points, b);
    model.levels.push_back(level);
    return model;
}

inline ShapeModel heli_single(ShapeLevel level) {
    ShapeModel model;
    level.range = HELI_RANGE;
    model.levels.push_back(level);
    return model;
}

// The fuselage: cabin, tail boom and fin; without the boom for the broken row.
inline std::vector<HeliBox> fuselage_boxes(bool tail) {
    std::vector<HeliBox> boxes = {
        {{-600, -300, -3500}, {600, 1100, 3000}, HELI_BODY},  // cabin
        {{-350, 0, 3000}, {350, 900, 3850}, HELI_BODY},       // nose
        {{-450, 1100, -3500}, {450, 1600, 800}, HELI_BODY},   // cabin roof behind the canopy
        {{-450, 1600, -3000}, {450, 2000, 0}, HELI_DARK},     // rotor pylon
    };
    if (tail) {
        boxes.push_back({{-250, 300, -11000}, {250, 900, -3500}, HELI_BODY});   // boom
        boxes.push_back({{-80, 200, -11450}, {80, 3000, -10300}, HELI_BODY});   // fin
    } else {
        boxes.push_back({{-250, 300, -5200}, {250, 900, -3500}, HELI_DARK});    // the stub
    }
    return boxes;
}

struct HeliShape {
    const char* name;
    bool normal;  // a normal shape of the part table: it has an "s" twin
    ShapeModel model;
};

inline std::vector<HeliShape> heli_shapes() {
    const std::vector<Blade> four = {{'x', 1}, {'x', -1}, {'z', 1}, {'z', -1}};
    const std::vector<Blade> two = {{'y', 1}, {'y', -1}};
    ShapeLevel still_rotor, spinning_rotor, still_tail, spinning_tail;
    add_blades(still_rotor, 'y', 7500, 500, four, HELI_BLADE);
    PointSet hub(still_rotor);
    add_heli_box(still_rotor, hub, {{-250, -250, -250}, {250, 150, 250}, HELI_BLADE});
    add_rotor_disc(spinning_rotor, 'y', 7500, HELI_GLASS);
    add_blades(still_tail, 'x', 1400, 250, two, HELI_BLADE);
    add_rotor_disc(spinning_tail, 'x', 1400, HELI_GLASS);

    // Undercarriage legs from the part's place (+-1150, -550, 550) down to
    // its wheel (+-1250, -1080, 1300): in the part's own axes.
    const auto leg = [](int side) {
        return std::vector<HeliBox>{
            {{side * 100 - 60, -480, 0}, {side * 100 + 60, 0, 800}, HELI_DARK},       // strut
            {{side * 100 - 120, -530, 550}, {side * 100 + 120, -230, 950}, HELI_DARK}};  // wheel
    };
    const auto wing = [](int side) {
        const int32_t in = 600, out = 3000;
        return std::vector<HeliBox>{{{side < 0 ? -out : in, 650, -1000}, {side < 0 ? -in : out, 750, 0}, HELI_BODY}};
    };
    const auto half = [](int side, std::array<int32_t, 3> low, std::array<int32_t, 3> high, uint16_t colour) {
        // The left (side -1) or right half of a box across the centre line.
        return std::vector<HeliBox>{{{side < 0 ? low[0] : 0, low[1], low[2]}, {side < 0 ? 0 : high[0], high[1], high[2]},
                                     colour}};
    };
    std::vector<HeliShape> shapes = {
        {"vkfuse.fsd", true, heli_boxes(fuselage_boxes(true))},
        {"vkfuse2.fsd", true, heli_boxes(fuselage_boxes(false))},
        {"vkrotst.fsd", true, heli_single(still_rotor)},
        {"vkrot.fsd", false, heli_single(spinning_rotor)},
        {"vkrost5.fsd", true, heli_boxes({{{-200, -150, -200}, {200, 150, 200}, HELI_DARK}})},
        {"vkrot5.fsd", false, heli_boxes({{{-200, -150, -200}, {200, 150, 200}, HELI_DARK}})},
        {"rott2.fsd", true, heli_single(still_tail)},
        {"rott.fsd", false, heli_single(spinning_tail)},
        {"vkengl2.fsd", true, heli_boxes({{{-1200, 1400, -2600}, {-600, 2000, -400}, HELI_DARK}})},
        {"vkengr2.fsd", true, heli_boxes({{{600, 1400, -2600}, {1200, 2000, -400}, HELI_DARK}})},
        {"vknosel.fsd", true, heli_boxes(half(-1, {-450, 100, 2600}, {450, 800, 3700}, HELI_DARK))},
        {"vknoser.fsd", true, heli_boxes(half(1, {-450, 100, 2600}, {450, 800, 3700}, HELI_DARK))},
        {"wingl.fsd", true, heli_boxes(wing(-1))},
        {"wingr.fsd", true, heli_boxes(wing(1))},
        {"vkpivl.fsd", true, heli_boxes({{{-300, -150, -150}, {0, 150, 150}, HELI_DARK}})},
        {"vkpivr.fsd", true, heli_boxes({{{0, -150, -150}, {300, 150, 150}, HELI_DARK}})},
        {"vkgun.fsd", true, heli_boxes({{{-150, -300, -300}, {150, 0, 300}, HELI_DARK},
                                        {{-50, -200, 300}, {50, -100, 1500}, HELI_DARK}})},
        {"vkgung.fsd", false, heli_boxes({{{-150, -300, -300}, {150, 0, 300}, HELI_DARK},
                                          {{-50, -200, 300}, {50, -100, 1500}, HELI_DARK},
                                          {{-150, -300, 1500}, {150, 0, 1800}, HELI_LIGHT}})},
        {"vkundl.fsd", true, heli_boxes(leg(-1))},
        {"vkundr.fsd", true, heli_boxes(leg(1))},
        {"vkstabl.fsd", true, heli_boxes({{{-1600, 400, -10500}, {-250, 500, -9800}, HELI_BODY}})},
        {"vkstabr.fsd", true, heli_boxes({{{250, 400, -10500}, {1600, 500, -9800}, HELI_BODY}})},
        {"tadsl.fsd", true, heli_boxes({{{-300, -250, 0}, {0, 250, 400}, HELI_DARK}})},
        {"tadsr.fsd", true, heli_boxes({{{0, -250, 0}, {300, 250, 400}, HELI_DARK}})},
        {"vknose.fsd", true, heli_boxes({{{-350, 100, 3000}, {350, 800, 3700}, HELI_DARK}})},
        {"vkfrntl.fsd", true, heli_boxes({{{-600, 1100, 1000}, {-500, 1900, 3000}, HELI_GLASS}})},
        {"vkfrntr.fsd", true, heli_boxes({{{500, 1100, 1000}, {600, 1900, 3000}, HELI_GLASS}})},
        {"head.fsd", true, heli_boxes({{{-130, -130, -130}, {130, 150, 130}, HELI_LIGHT}})},
        {"vkfront.fsd", true, heli_boxes({{{-500, 1100, 2900}, {500, 1800, 3000}, HELI_GLASS}})},
        {"vkfr_in.fsd", true, heli_boxes({{{-450, 600, 900}, {450, 1000, 2800}, HELI_DARK}})},
        {"vkcage.fsd", true, heli_boxes({{{-520, 1900, 800}, {520, 2000, 3000}, HELI_DARK}})},
        // The collision hull: the whole airframe in one box.
        {"vkcol.fsd", false, heli_boxes({{{-1300, -1100, -11500}, {1300, 3000, 3900}, HELI_BODY}})},
        // The tail boom and fin that break off, about the point 8 m behind the centre.
        {"vktail.fsd", false, heli_boxes({{{-250, 300, -3000}, {250, 900, 3000}, HELI_BODY},
                                          {{-80, 200, -3450}, {80, 3000, -2300}, HELI_BODY}})},
        // The demo hangar: 20 m wide, 15 m deep, 8 m high, standing on y = 0.
        {"hangar.fsd", false, heli_boxes({{{-10240, 0, -7680}, {10240, 8192, 7680}, HELI_BROWN}})},
    };
    return shapes;
}

// Textures: the software renderer draws textured polygons only, so every
// polygon takes its colour from a cell of one 64 x 64 atlas "vktex.SUR"
// (texture id = the cell's, the palette index kept in the low byte for a
// renderer that draws plain colours): olive drab skin with panel lines,
// dark olive, near-black blades, tinted glass, light grey, hangar brown.
struct HeliTexture {
    uint16_t colour;
    int32_t id;
    sColour texel;  // blue, green, red, alpha
};
inline const std::array<HeliTexture, 6>& heli_textures() {
    static const std::array<HeliTexture, 6> t = {{{HELI_BODY, 1, {52, 104, 98, 255}},
                                                  {HELI_DARK, 2, {30, 58, 56, 255}},
                                                  {HELI_BLADE, 3, {38, 40, 42, 255}},
                                                  {HELI_GLASS, 4, {120, 90, 60, 255}},
                                                  {HELI_LIGHT, 5, {200, 205, 210, 255}},
                                                  {HELI_BROWN, 6, {40, 80, 130, 255}}}};
    return t;
}
inline constexpr int HELI_ATLAS_SIDE = 64;
inline constexpr int HELI_ATLAS_CELL = 16;

// The atlas: cell (id - 1) % 4, (id - 1) / 4, its colour with a little
// grain and a darker seam along two edges, so that a face reads as panels.
inline imagekit::Picture heli_atlas() {
    imagekit::Picture p(HELI_ATLAS_SIDE, HELI_ATLAS_SIDE, {0, 0, 0, 255});
    for (const HeliTexture& t : heli_textures()) {
        const int cx = (t.id - 1) % 4 * HELI_ATLAS_CELL, cy = (t.id - 1) / 4 * HELI_ATLAS_CELL;
        for (int y = 0; y < HELI_ATLAS_CELL; ++y) {
            for (int x = 0; x < HELI_ATLAS_CELL; ++x) {
                const int grain = ((x * 7 + y * 13) % 5) - 2;
                const int seam = (x == 2 || y == 2) ? -14 : 0;
                const auto shade = [&](uint8_t c) { return static_cast<uint8_t>(std::clamp(c + grain + seam, 0, 255)); };
                p.at(cx + x, cy + y) = {shade(t.texel.blue), shade(t.texel.green), shade(t.texel.red), 255};
            }
        }
    }
    return p;
}

// Every shape's texture index: each id maps its polygon's corners onto the
// inside of its cell.
inline std::string heli_texture_index() {
    TextureIndex index;
    index.version = 4;
    constexpr int32_t TEXEL = 65536 / HELI_ATLAS_SIDE;
    for (const HeliTexture& t : heli_textures()) {
        const int32_t cx = (t.id - 1) % 4 * HELI_ATLAS_CELL, cy = (t.id - 1) / 4 * HELI_ATLAS_CELL;
        const int32_t u0 = (cx + 1) * TEXEL, u1 = (cx + HELI_ATLAS_CELL - 1) * TEXEL;
        const int32_t v0 = (cy + 1) * TEXEL, v1 = (cy + HELI_ATLAS_CELL - 1) * TEXEL;
        index.records.push_back({t.id, {{u0, v0}, {u1, v0}, {u1, v1}, {u0, v1}}, "vktex", 0, 0});
    }
    return write_fti(index);
}

inline ShapeModel heli_textured(ShapeModel model) {
    for (ShapeLevel& level : model.levels)
        for (ShapePoly& poly : level.polygons)
            for (const HeliTexture& t : heli_textures())
                if (poly.colour == t.colour) {
                    poly.colour = static_cast<uint16_t>(t.id << 8 | t.colour);
                    break;
                }
    return model;
}

// The index beside a shape: its name with the extension "FTI".
inline std::string heli_index_name(const std::string& shape) { return shape.substr(0, shape.rfind('.')) + ".FTI"; }

// Every file: each shape under its name, each normal shape under "s" + its
// name too, each with its texture index, and the atlas.
inline std::vector<DemoFile> heli_shape_files() {
    std::vector<DemoFile> files;
    const std::string index = heli_texture_index();
    for (const HeliShape& s : heli_shapes()) {
        const std::string text = write_fsd(heli_textured(s.model));
        files.push_back({s.name, text});
        files.push_back({heli_index_name(s.name), index});
        if (s.normal) {
            files.push_back({std::string("s") + s.name, text});
            files.push_back({heli_index_name(std::string("s") + s.name), index});
        }
    }
    const imagekit::Bytes sur = imagekit::write_sur(imagekit::sur_spec(3, imagekit::mip_chain(heli_atlas(), 2)));
    files.push_back({"vktex.SUR", std::string(sur.begin(), sur.end())});
    return files;
}

}  // namespace shapekit

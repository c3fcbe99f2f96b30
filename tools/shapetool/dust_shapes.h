// The rotor-wash dust and blast-wave shapes: "brown.fsd", "grey.fsd" and
// "white.fsd", each a group of flat discs on the ground (an eight-pointed
// star of two squares each), and the blast wave's ring "torus.fsd" (a band
// of twelve panels around the vertical) and dome "sphere.fsd" (two rings of
// panels closing over the top). File units (2048 a metre). Header only:
// tests write the same files.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

#include "tools/shapetool/demo_shapes.h"
#include "tools/shapetool/effect_shapes.h"
#include "tools/shapetool/shape_model.h"

namespace shapekit {

// Colour cube indices (red, green, blue in fifths): brown, light grey,
// white; the blast wave's polygons take the ground's colour when drawn.
inline constexpr uint16_t DUST_BROWN_COLOUR = 30 + 36 * 3 + 6 * 2 + 1;
inline constexpr uint16_t DUST_GREY_COLOUR = 30 + 36 * 3 + 6 * 3 + 3;
inline constexpr uint16_t DUST_WHITE_COLOUR = 30 + 36 * 5 + 6 * 5 + 5;
inline constexpr uint16_t BLAST_WAVE_COLOUR = DUST_GREY_COLOUR;

inline uint16_t add_point(ShapeLevel& level, double x, double y, double z) {
    level.points.push_back({static_cast<int32_t>(std::lround(x)), static_cast<int32_t>(std::lround(y)),
                            static_cast<int32_t>(std::lround(z))});
    return static_cast<uint16_t>(level.points.size() - 1);
}

// A flat disc of radius r centred at (x, z), a little above the ground.
inline void add_disc(ShapeLevel& level, uint16_t colour, double x, double z, double r) {
    const double y = FILE_METRE / 10.0;
    for (int square = 0; square < 2; ++square) {
        uint16_t p[4];
        for (int k = 0; k < 4; ++k) {
            const double a = (square * 45.0 + k * 90.0) * M_PI / 180.0;
            p[k] = add_point(level, x + r * std::cos(a), y, z + r * std::sin(a));
        }
        add_two_sided(level, colour, {p[0], p[1], p[2], p[3]});
    }
}

inline ShapeModel dust_shape(uint16_t colour) {
    const double m = FILE_METRE;
    ShapeLevel level;
    level.range = 400;
    add_disc(level, colour, 0, 0, 3 * m);
    for (int k = 0; k < 4; ++k) {
        const double a = (k * 90.0 + 30.0) * M_PI / 180.0;
        add_disc(level, colour, 4 * m * std::cos(a), 4 * m * std::sin(a), 2.5 * m);
    }
    ShapeModel model;
    model.levels.push_back(level);
    return model;
}

// A band of twelve panels of radius r from height y0 to y1, the top edge
// drawn in to `r_top`.
inline void add_band(ShapeLevel& level, double r, double r_top, double y0, double y1) {
    constexpr int PANELS = 12;
    for (int k = 0; k < PANELS; ++k) {
        const double a = k * 2 * M_PI / PANELS, b = (k + 1) * 2 * M_PI / PANELS;
        const uint16_t p0 = add_point(level, r * std::cos(a), y0, r * std::sin(a));
        const uint16_t p1 = add_point(level, r * std::cos(b), y0, r * std::sin(b));
        const uint16_t p2 = add_point(level, r_top * std::cos(b), y1, r_top * std::sin(b));
        const uint16_t p3 = add_point(level, r_top * std::cos(a), y1, r_top * std::sin(a));
        add_two_sided(level, BLAST_WAVE_COLOUR, {p0, p1, p2, p3});
    }
}

inline ShapeModel torus_shape() {
    const double m = FILE_METRE;
    ShapeLevel level;
    level.range = 2000;
    add_band(level, 4 * m, 4 * m, 0, 1.5 * m);
    ShapeModel model;
    model.levels.push_back(level);
    return model;
}

inline ShapeModel sphere_shape() {
    const double m = FILE_METRE;
    ShapeLevel level;
    level.range = 2000;
    add_band(level, 4 * m, 3.4 * m, 0, 2 * m);
    add_band(level, 3.4 * m, 1.2 * m, 2 * m, 3.8 * m);
    ShapeModel model;
    model.levels.push_back(level);
    return model;
}

inline std::vector<DemoFile> dust_shape_files() {
    return {{"brown.fsd", write_fsd(dust_shape(DUST_BROWN_COLOUR))},
            {"grey.fsd", write_fsd(dust_shape(DUST_GREY_COLOUR))},
            {"white.fsd", write_fsd(dust_shape(DUST_WHITE_COLOUR))},
            {"torus.fsd", write_fsd(torus_shape())},
            {"sphere.fsd", write_fsd(sphere_shape())}};
}

}  // namespace shapekit

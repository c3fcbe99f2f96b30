// The shared effect shapes (missiles, bombs, tracers, fire, flares, trails,
// smoke, glows, explosions) and "invis.fsd", made as primitive shapes of
// palette colours: elongated boxes for the missiles and bombs, crossed
// quads for the tracers, camera-facing quads for the trail puffs and the
// smoke columns, diamonds for the missile glow and the flares and octahedra
// for the explosions. Coordinates are file units (2048 a metre).
// Header only: tests write the same files.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/shapetool/demo_shapes.h"
#include "tools/shapetool/effect_atlas_shapes.h"
#include "tools/shapetool/shape_model.h"

namespace shapekit {

// Palette entries of the colour cube.
inline constexpr uint16_t EFFECT_GREY = 0x1C;
inline constexpr uint16_t EFFECT_DARK = 0x10;
inline constexpr uint16_t EFFECT_YELLOW = 0xF0;
inline constexpr uint16_t EFFECT_ORANGE = 0x97;
inline constexpr uint16_t EFFECT_WHITE = 0xFF;

enum class EffectForm { Body, Streak, Diamond, Burst, Point, Quad };

struct EffectShapeSpec {
    const char* name;
    EffectForm form;
    int32_t size;  // file units: the half length, or the radius
    uint16_t colour;
};

// Every file the game's effect table names, once (names match without
// regard to case), but for the explosions, fire, splash and chaff: those are
// camera-facing quads with atlases (effect_atlas_shapes.h).
inline const std::vector<EffectShapeSpec>& effect_shape_specs() {
    const int32_t m = FILE_METRE;
    static const std::vector<EffectShapeSpec> specs = {
        {"stinger.fsd", EffectForm::Body, 3 * m / 4, EFFECT_GREY},
        {"hydra2.fsd", EffectForm::Body, m, EFFECT_GREY},
        {"shydra2.fsd", EffectForm::Body, m, EFFECT_GREY},
        {"hel00.fsd", EffectForm::Body, 4 * m / 5, EFFECT_DARK},
        {"hel01.fsd", EffectForm::Body, 4 * m / 5, EFFECT_DARK},
        {"hel02.fsd", EffectForm::Body, 4 * m / 5, EFFECT_DARK},
        {"hel03.fsd", EffectForm::Body, 4 * m / 5, EFFECT_DARK},
        {"hel04.fsd", EffectForm::Body, 4 * m / 5, EFFECT_DARK},
        {"shel00.fsd", EffectForm::Body, 4 * m / 5, EFFECT_DARK},
        {"shel01.fsd", EffectForm::Body, 4 * m / 5, EFFECT_DARK},
        {"shel02.fsd", EffectForm::Body, 4 * m / 5, EFFECT_DARK},
        {"shel03.fsd", EffectForm::Body, 4 * m / 5, EFFECT_DARK},
        {"shel04.fsd", EffectForm::Body, 4 * m / 5, EFFECT_DARK},
        {"bomb.FSD", EffectForm::Body, m, EFFECT_DARK},
        {"tracer.FSD", EffectForm::Streak, m, EFFECT_YELLOW},
        {"vktrace.FSD", EffectForm::Streak, m, EFFECT_YELLOW},
        {"flare.fsd", EffectForm::Diamond, m / 2, EFFECT_WHITE},
        {"M_sti.fsd", EffectForm::Body, 3 * m / 4, EFFECT_GREY},
        {"M_hel.fsd", EffectForm::Body, 4 * m / 5, EFFECT_DARK},
        {"M_hyd.fsd", EffectForm::Body, m, EFFECT_GREY},
        {"hyd_subm.FSD", EffectForm::Body, m / 4, EFFECT_DARK},
        // Four sizes of trail puff: the trail draws them in white, fading.
        {"trail.fsd", EffectForm::Quad, m / 2, EFFECT_GREY},
        {"trail2.fsd", EffectForm::Quad, 3 * m / 4, EFFECT_GREY},
        {"trail3.fsd", EffectForm::Quad, m, EFFECT_GREY},
        {"trail4.fsd", EffectForm::Quad, 5 * m / 4, EFFECT_GREY},
        // A smoke column's puff, scaled 4..10 by the column: 4..10 m across,
        // as its sensor-view stand-in "trail.fsd".
        {"smokenew.fsd", EffectForm::Quad, m / 2, EFFECT_GREY},
        {"misglow.fsd", EffectForm::Diamond, m / 2, EFFECT_YELLOW},
        {"invis.fsd", EffectForm::Point, FILE_METRE / 32, EFFECT_GREY},
    };
    return specs;
}

// Two-sided polygons: each face also written turned back.
inline void add_two_sided(ShapeLevel& level, uint16_t colour, std::vector<uint16_t> indices) {
    level.polygons.push_back({colour, indices});
    level.polygons.push_back({colour, std::vector<uint16_t>(indices.rbegin(), indices.rend())});
}

inline ShapeModel effect_shape(const EffectShapeSpec& s) {
    ShapeModel model;
    const int32_t r = s.size;
    ShapeLevel level;
    level.range = 500;
    switch (s.form) {
    case EffectForm::Body:  // a box along z, a fifth as thick as long
        level = make_box(500, std::max(r / 5, 1), std::max(r / 5, 1), r, 1, 0, s.colour);
        break;
    case EffectForm::Streak:  // two crossed quads along z
        level.points = {{-r / 8, 0, -r}, {r / 8, 0, -r}, {r / 8, 0, r}, {-r / 8, 0, r},
                        {0, -r / 8, -r}, {0, r / 8, -r}, {0, r / 8, r}, {0, -r / 8, r}};
        add_two_sided(level, s.colour, {0, 1, 2, 3});
        add_two_sided(level, s.colour, {4, 5, 6, 7});
        break;
    case EffectForm::Diamond:  // a square standing on a corner, both ways
        level.points = {{0, r, 0}, {r, 0, 0}, {0, -r, 0}, {-r, 0, 0}};
        add_two_sided(level, s.colour, {0, 1, 2, 3});
        break;
    case EffectForm::Burst:  // an octahedron
        level.points = {{0, r, 0}, {r, 0, 0}, {0, 0, r}, {-r, 0, 0}, {0, 0, -r}, {0, -r, 0}};
        for (uint16_t k = 0; k < 4; ++k) {
            const auto a = static_cast<uint16_t>(1 + k), b = static_cast<uint16_t>(1 + (k + 1) % 4);
            level.polygons.push_back({s.colour, {0, b, a}});
            level.polygons.push_back({s.colour, {5, a, b}});
        }
        break;
    case EffectForm::Quad:
        // One square in the x-y plane, its face toward -z: the effect turns
        // it to the viewer and colours its first (only) polygon.
        level.points = {{-r, r, 0}, {r, r, 0}, {r, -r, 0}, {-r, -r, 0}};
        level.polygons.push_back({s.colour, {0, 1, 2, 3}});
        break;
    case EffectForm::Point:  // next to nothing to see: one triangle of a few centimetres
        level.points = {{0, 0, 0}, {r, 0, 0}, {0, r, 0}};
        level.polygons.push_back({s.colour, {0, 1, 2}});
        break;
    }
    model.levels.push_back(level);
    return model;
}

// With the atlas effects' shapes and indexes (their textures apart).
inline std::vector<DemoFile> effect_shape_files() {
    std::vector<DemoFile> files;
    for (const EffectShapeSpec& s : effect_shape_specs()) files.push_back({s.name, write_fsd(effect_shape(s))});
    for (DemoFile& f : atlas_effect_files().shapes) files.push_back(std::move(f));
    return files;
}

}  // namespace shapekit

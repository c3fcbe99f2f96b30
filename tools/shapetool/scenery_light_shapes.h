// Shapes of the placed scenery that marks and lights the ground: road
// pieces (flat strips 8 m wide of 40, 80, 120 and 200 m), the runway light
// (a small bright diamond that faces the camera), the clearing (a flat
// octagon 50 m across) and the target marker (a pole with a crossed flag).
// Flat shapes lie 0.3 m above their origin and show both faces.
// Coordinates are file units (2048 a metre). Header only: tests may write
// the same files.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/shapetool/demo_shapes.h"
#include "tools/shapetool/effect_shapes.h"
#include "tools/shapetool/shape_model.h"

namespace shapekit {

inline constexpr uint16_t ROAD_TARMAC = 0x12;
inline constexpr uint16_t ROAD_LINE = 0xFE;
inline constexpr uint16_t RUNWAY_LIGHT_COLOUR = 0xFC;
inline constexpr uint16_t CLEARING_SAND = 0x8E;
inline constexpr uint16_t TARGET_POLE = 0x1C;
inline constexpr uint16_t TARGET_FLAG = 0xE0;
inline constexpr int32_t ROAD_LENGTHS[] = {40, 80, 120, 200};

// A strip along z from 0 to the length, its centre line painted.
inline ShapeModel road_shape(int32_t metres) {
    const int32_t m = FILE_METRE, lift = 3 * m / 10, half = metres * m / 2;
    ShapeLevel level;
    level.range = 3000;
    level.points = {{-4 * m, lift, -half}, {4 * m, lift, -half}, {4 * m, lift, half}, {-4 * m, lift, half},
                    {-m / 8, lift + 8, -half}, {m / 8, lift + 8, -half}, {m / 8, lift + 8, half}, {-m / 8, lift + 8, half}};
    add_two_sided(level, ROAD_TARMAC, {0, 1, 2, 3});
    add_two_sided(level, ROAD_LINE, {4, 5, 6, 7});
    ShapeModel model;
    model.levels.push_back(level);
    return model;
}

inline ShapeModel runway_light_shape() {
    const int32_t m = FILE_METRE;
    ShapeLevel level;
    level.range = 6000;
    level.points = {{0, m, 0}, {m / 2, m / 2, 0}, {0, 0, 0}, {-m / 2, m / 2, 0}};
    add_two_sided(level, RUNWAY_LIGHT_COLOUR, {0, 1, 2, 3});
    ShapeModel model;
    model.levels.push_back(level);
    return model;
}

inline ShapeModel clearing_shape() {
    const int32_t m = FILE_METRE, lift = 3 * m / 10;
    ShapeLevel level;
    level.range = 4000;
    std::vector<uint16_t> ring;
    for (int k = 0; k < 8; ++k) {
        const double a = k * 3.14159265358979 / 4;
        level.points.push_back({static_cast<int32_t>(std::lround(25 * m * std::cos(a))), lift,
                                static_cast<int32_t>(std::lround(25 * m * std::sin(a)))});
    }
    level.points.push_back({0, lift, 0});
    for (uint16_t k = 0; k < 8; ++k) add_two_sided(level, CLEARING_SAND, {8, k, static_cast<uint16_t>((k + 1) % 8)});
    ShapeModel model;
    model.levels.push_back(level);
    return model;
}

inline ShapeModel target_shape() {
    const int32_t m = FILE_METRE;
    ShapeLevel level;
    level.range = 4000;
    level.points = {{-m / 4, 0, 0}, {m / 4, 0, 0}, {m / 4, 12 * m, 0}, {-m / 4, 12 * m, 0},
                    {0, 12 * m, 0}, {4 * m, 10 * m, 0}, {0, 8 * m, 0},
                    {0, 12 * m, -m / 4}, {0, 12 * m, m / 4}, {0, 8 * m, 0}, {0, 10 * m, 4 * m}};
    add_two_sided(level, TARGET_POLE, {0, 1, 2, 3});
    add_two_sided(level, TARGET_FLAG, {4, 5, 6});
    add_two_sided(level, TARGET_FLAG, {7, 10, 9});
    ShapeModel model;
    model.levels.push_back(level);
    return model;
}

inline std::vector<DemoFile> scenery_light_shape_files() {
    std::vector<DemoFile> files;
    for (const int32_t length : ROAD_LENGTHS)
        files.push_back({"road" + std::to_string(length) + ".fsd", write_fsd(road_shape(length))});
    files.push_back({"rwlight.fsd", write_fsd(runway_light_shape())});
    files.push_back({"clearing.fsd", write_fsd(clearing_shape())});
    files.push_back({"target.fsd", write_fsd(target_shape())});
    return files;
}

}  // namespace shapekit

// The demo terrain's ground textures ("terrain/utah"): six textures of side
// 64 on page C (grass, dry grass, rock, sand, snow, water) and four
// distance textures, with the distance texture that stands for each
// texture far off. The terrain (tools/terrainmake/tile_write.h) lays them.
#pragma once

#include <cstdint>

#include "tools/imagekit/picture.h"
#include "tools/terrainmake/ground_pages.h"

namespace demo_ground {

inline constexpr ground_pages::Layout LAYOUT{6, 64, 4, 4};  // page C 256 x 256

inline constexpr uint16_t GRASS = 1, DRY_GRASS = 2, ROCK = 3, SAND = 4, SNOW = 5, WATER = 6;

using ground_pages::rgb;
using ground_pages::waves;

inline sColour paint(int id, double u, double v) {
    const double n = waves(u, v, id), f = waves(4 * u, 4 * v, id + 7) * 0.5;
    switch (id) {
    case GRASS: return rgb(70 + 20 * n, 120 + 30 * n + 15 * f, 50 + 10 * n);
    case DRY_GRASS: return rgb(150 + 25 * n, 135 + 20 * n + 10 * f, 75 + 10 * n);
    case ROCK: return rgb(120 + 35 * n + 20 * f, 115 + 33 * n + 20 * f, 110 + 30 * n + 20 * f);
    case SAND: return rgb(205 + 15 * n, 180 + 15 * n + 8 * f, 130 + 10 * n);
    case SNOW: return rgb(235 + 15 * n, 238 + 12 * n, 245 + 8 * n);
    default: return rgb(40 + 10 * n, 80 + 20 * n + 10 * f, 130 + 30 * n);  // water
    }
}

// The four distance textures, the ground seen from far off: grass, the dry
// ground, rock and snow.
inline sColour paint_distance(int i, double u, double v) {
    const double n = waves(u, v, 20 + i);
    static constexpr double BASE[4][3] = {{95, 120, 70}, {140, 130, 85}, {120, 115, 105}, {232, 236, 242}};
    return rgb(BASE[i][0] + 20 * n, BASE[i][1] + 20 * n, BASE[i][2] + 15 * n);
}

// The distance texture (0-3) of a block of texture `id`: the one nearest it
// in colour.
inline uint16_t distance_texture(uint16_t id) {
    switch (id) {
    case DRY_GRASS:
    case SAND: return 1;
    case ROCK: return 2;
    case SNOW: return 3;
    default: return 0;
    }
}

}  // namespace demo_ground

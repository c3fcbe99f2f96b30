// The first area's ground textures ("terrain/co"): 24 textures of side 64
// on page C (eight to a row, four rows: 512 x 256), so page A is 2048 x 1024
// as the area's tiling loads it, in eight tiles of 512 (GNDTEXA0..7), and
// page B 1024 x 512 in two (GNDTEXB0, GNDTEXB1). The land's textures (2
// meadow, 4 dry grass, 7 the range's dirt, 8 the shore's sand, 12 scrub, 13
// rock) and the lake's water (16) are painted to read as such; the others
// are plain variants of them that the terrain does not lay. Every texel of
// the water keeps blue above 50, red below 50 and green below 60, the
// colour that rotor wash and blasts take for water (white spray).
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "tools/imagekit/picture.h"
#include "tools/terrainmake/ground_pages.h"

namespace area1_ground {

inline constexpr ground_pages::Layout LAYOUT{24, 64, 8, 4};
inline constexpr int PAGE_A_TILE = 512;  // side of a page A or page B tile

using ground_pages::rgb;
using ground_pages::waves;

inline sColour paint(int id, double u, double v) {
    const double n = waves(u, v, id), f = waves(4 * u, 4 * v, id + 7) * 0.5, g = waves(8 * u, 8 * v, id + 3) * 0.5;
    switch (id) {
    case 2: return rgb(78 + 18 * n, 128 + 26 * n + 14 * f, 52 + 10 * n);             // meadow
    case 4: return rgb(158 + 22 * n, 140 + 18 * n + 10 * f, 80 + 10 * n);            // dry grass
    case 7: return rgb(128 + 20 * n + 10 * g, 100 + 16 * n + 8 * g, 70 + 10 * n);    // dirt
    case 8: return rgb(212 + 12 * n, 192 + 12 * n + 6 * g, 140 + 10 * n);            // sand
    case 12: return rgb(88 + 14 * n + 12 * g, 104 + 18 * n + 14 * g, 60 + 8 * n);    // scrub
    case 13: return rgb(126 + 30 * n + 18 * f, 120 + 28 * n + 18 * f, 112 + 26 * n + 18 * f);  // rock
    case 16: {                                                                         // water: ripples
        const double ripple = 0.5 + 0.5 * std::sin(2 * 3.14159265358979 * (6 * v + 0.4 * n));
        return rgb(24 + 6 * n + 8 * ripple, 40 + 8 * n + 8 * ripple, 128 + 20 * n + 22 * ripple);
    }
    default: {
        // Plain variants: a green, a tan or a grey by the id.
        static constexpr double BASE[3][3] = {{90, 120, 64}, {150, 132, 90}, {118, 114, 106}};
        const double* b = BASE[id % 3];
        return rgb(b[0] + 18 * n, b[1] + 18 * n + 8 * f, b[2] + 14 * n);
    }
    }
}

// The four distance textures: meadow, the dry ground, scrub and rock, the water.
inline sColour paint_distance(int i, double u, double v) {
    const double n = waves(u, v, 30 + i);
    static constexpr double BASE[4][3] = {{84, 124, 60}, {150, 130, 88}, {100, 106, 76}, {26, 44, 140}};
    return rgb(BASE[i][0] + 14 * n, BASE[i][1] + 14 * n, BASE[i][2] + 12 * n);
}

}  // namespace area1_ground

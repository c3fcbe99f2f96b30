// For the camera and marker tests: a terrain window of their own heights.
#pragma once

#include <cstdint>

#include "sim/terrain/terrain.h"

namespace vortak_test {

// The window at the origin, samples 100 m apart, heights in whole metres
// from height(i, j) (i along x, j along z); every detail ring on.
template <typename F>
void terrain_heights(F height) {
    if (terrain.window.heights == nullptr) alloc_terrain_grid(terrain.window, WINDOW_SAMPLES, WINDOW_SAMPLES);
    terrain.spacing = 102400;
    terrain.origin_x = terrain.origin_z = 0;
    for (int i = 0; i < 4; ++i) terrain.ring_sizes[i] = 12;
    for (int j = 0; j < WINDOW_SAMPLES; ++j)
        for (int i = 0; i < WINDOW_SAMPLES; ++i)
            terrain.window.heights[j * WINDOW_SAMPLES + i] = static_cast<int16_t>(height(i, j));
}

inline void flat_terrain(int16_t metres) {
    terrain_heights([metres](int, int) { return metres; });
}

}  // namespace vortak_test

// The flight scenarios' terrain: the training area's four tiles, level
// grass at 420 m everywhere but for one steep round hill, so that a
// helicopter standing at the helicopters' place of the training world
// (x 19000 m, z 6000 m) has level ground around it and the hill ahead.
// No ground shapes. Written by `terrainmake <directory> --scenario`.
#pragma once

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <vector>

#include "tools/terrainmake/tile_write.h"

namespace terrain_files {

inline constexpr int SCENARIO_GROUND = 420;             // metres
inline constexpr double SCENARIO_HILL_X = 19000.0;      // metres
inline constexpr double SCENARIO_HILL_Z = 6700.0;
inline constexpr double SCENARIO_HILL_RADIUS = 300.0;   // foot of the hill
inline constexpr double SCENARIO_HILL_HEIGHT = 150.0;   // above the plain
inline constexpr uint16_t SCENARIO_GRASS = 1;           // ground texture 1, no turn or mirror

// Height of grid point (i, j), gap `gap` metres: a cosine dome on the plain.
inline int16_t scenario_height(int i, int j, int gap = 100) {
    const double d = std::hypot(i * double(gap) - SCENARIO_HILL_X, j * double(gap) - SCENARIO_HILL_Z);
    if (d >= SCENARIO_HILL_RADIUS) return SCENARIO_GROUND;
    const double rise = 0.5 + 0.5 * std::cos(3.14159265358979 * d / SCENARIO_HILL_RADIUS);
    return static_cast<int16_t>(std::lround(SCENARIO_GROUND + SCENARIO_HILL_HEIGHT * rise));
}

inline void write_scenario_tile(const std::filesystem::path& dir, int tx, int tz, int gap = 100) {
    std::vector<int16_t> h(N * N);
    for (int j = 0; j < N; ++j)
        for (int i = 0; i < N; ++i) h[static_cast<size_t>(j * N + i)] = scenario_height(tx * N + i, tz * N + j, gap);
    const std::vector<uint16_t> types((N / 4) * (N / 4), SCENARIO_GRASS);
    write(dir / tile_name(tx, tz, "FTD"), ftd_bytes(h, gap));
    write(dir / tile_name(tx, tz, "FTC"), ftc_bytes(types));
    write(dir / tile_name(tx, tz, "FTS"), fts_text({}));
}

}  // namespace terrain_files

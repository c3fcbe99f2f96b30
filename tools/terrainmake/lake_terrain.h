// The first area's terrain "terrain/co": four tiles (x and z 0 to 25600 m,
// inside the area's bounds) of level ground at 150 m round a weapons range,
// hills rising beyond it. The range: a rise 20 m high whose flat top is the
// firing point, the ground level ahead of it (north, +z) and a lake of
// ground texture 16 among the far targets, its water 2 m below the plain.
// The land uses only ground textures the area's surface classes leave
// alone (2, 4, 7, 8, 12, 13): neither soft ground nor colour-tested water.
// East of the area's edge (x = 25600 m) two more tiles (x to 38400 m): the
// hills die down within 400 m to low ground round a level strip 1.5 km long
// for a transport (x 26050..26350 m, z 9600..11100 m). The four tiles of the
// area come out the same with or without them.
// Written by `terrainmake <directory> --lake`.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "tools/terrainmake/tile_write.h"

namespace terrain_files {

inline constexpr int LAKE_PLAIN = 150;  // metres
inline constexpr int LAKE_WATER = 148;  // the water's surface
inline constexpr int LAKE_RISE = 20;    // the firing point above the plain
inline constexpr double LAKE_FIRING_X = 11800.0, LAKE_FIRING_Z = 9800.0;  // metres
// The level part round the range (metres); hills beyond it.
inline constexpr double LAKE_LEVEL_X0 = 10800.0, LAKE_LEVEL_X1 = 14000.0;
inline constexpr double LAKE_LEVEL_Z0 = 9000.0, LAKE_LEVEL_Z1 = 12800.0;
inline constexpr int LAKE_GAP = 100;   // metres between heights
inline constexpr int LAKE_TILES_X = 3, LAKE_TILES_Z = 2;
// The edge of the area and the strip beyond it (metres).
inline constexpr double LAKE_AREA_EDGE_X = 25600.0;
inline constexpr double LAKE_STRIP_X = 26200.0, LAKE_STRIP_HALF_WIDTH = 150.0;
inline constexpr double LAKE_STRIP_Z0 = 9600.0, LAKE_STRIP_Z1 = 11100.0;
inline constexpr int LAKE_BLOCK = 4;   // heights a ground texture block spans

// Ground textures of the land and the lake.
enum LakeTexture : uint16_t {
    LAKE_MEADOW = 2,
    LAKE_DRY_GRASS = 4,
    LAKE_DIRT = 7,
    LAKE_SAND = 8,
    LAKE_SCRUB = 12,
    LAKE_ROCK = 13,
    LAKE_TEXTURE_WATER = 16,
};

// The lake's texture blocks (400 m squares, counted from x = 0 and z = 0):
// x 12000..13200 m at z 11200..11600 m, x 12000..12800 m at z 11600..12000 m.
inline constexpr std::array<std::array<int, 2>, 5> LAKE_BLOCKS = {{{30, 28}, {31, 28}, {32, 28}, {30, 29}, {31, 29}}};

inline bool lake_block(int bi, int bj) {
    for (const auto& b : LAKE_BLOCKS)
        if (b[0] == bi && b[1] == bj) return true;
    return false;
}

class LakeTerrain {
public:
    // The water's cells: every height of a lake block and its far edges, so
    // the whole block lies level at the water's surface.
    static bool water_sample(int i, int j) {
        for (int di = 0; di < 2; ++di)
            for (int dj = 0; dj < 2; ++dj)
                if (lake_block(floor_div(i - di, LAKE_BLOCK), floor_div(j - dj, LAKE_BLOCK))) return true;
        return false;
    }

    // Height (metres) of grid point (i, j), LAKE_GAP apart.
    int16_t height(int i, int j) const {
        if (water_sample(i, j)) return LAKE_WATER;
        const double x = i * double(LAKE_GAP), z = j * double(LAKE_GAP);
        double h = LAKE_PLAIN + rise(x, z);
        const double dx = std::max({LAKE_LEVEL_X0 - x, 0.0, x - LAKE_LEVEL_X1});
        const double dz = std::max({LAKE_LEVEL_Z0 - z, 0.0, z - LAKE_LEVEL_Z1});
        const double out = std::hypot(dx, dz);
        if (out > 0) {
            const double t = std::min(out / 2500.0, 1.0);
            const double blend = t * t * (3 - 2 * t);
            h += blend * std::max(0.0, (fbm(x / 4000.0, z / 4000.0) - 0.3) * 520.0);
        }
        if (x > LAKE_AREA_EDGE_X) h = LAKE_PLAIN + (h - LAKE_PLAIN) * east_relief(x, z);
        return static_cast<int16_t>(std::lround(h));
    }

    // The type word of texture block (bi, bj).
    uint16_t type(int bi, int bj) const {
        uint16_t id = texture(bi, bj);
        const uint32_t r = hash(bi, bj, 5);
        uint16_t word = id;
        const uint16_t distance = id == LAKE_TEXTURE_WATER ? 3
                                  : id == LAKE_SCRUB || id == LAKE_ROCK ? 2
                                  : id == LAKE_MEADOW ? 0
                                                      : 1;
        word |= static_cast<uint16_t>(distance << 12);
        if (id != LAKE_TEXTURE_WATER) {
            if (r % 5 == 0) word |= 0x200;                       // mirror
            word |= static_cast<uint16_t>((r >> 4) & 3) << 14;   // rotation
        }
        return word;
    }

    void write_tile(const std::filesystem::path& dir, int tx, int tz) const {
        std::vector<int16_t> h(N * N);
        for (int j = 0; j < N; ++j)
            for (int i = 0; i < N; ++i) h[static_cast<size_t>(j * N + i)] = height(tx * N + i, tz * N + j);
        std::vector<uint16_t> t((N / LAKE_BLOCK) * (N / LAKE_BLOCK));
        for (int bj = 0; bj < N / LAKE_BLOCK; ++bj)
            for (int bi = 0; bi < N / LAKE_BLOCK; ++bi)
                t[static_cast<size_t>(bj * (N / LAKE_BLOCK) + bi)] =
                    type(tx * N / LAKE_BLOCK + bi, tz * N / LAKE_BLOCK + bj);
        write(dir / tile_name(tx, tz, "FTD"), ftd_bytes(h, LAKE_GAP));
        write(dir / tile_name(tx, tz, "FTC"), ftc_bytes(t));
        write(dir / tile_name(tx, tz, "FTS"), fts_text({}));
    }

private:
    static double smoothstep(double t) {
        t = std::clamp(t, 0.0, 1.0);
        return t * t * (3 - 2 * t);
    }

    // Beyond the area's edge: the share of the hills kept, a tenth 400 m
    // out, none on the strip, rising again over 400 m round it.
    static double east_relief(double x, double z) {
        const double kept = 1.0 - 0.9 * smoothstep((x - LAKE_AREA_EDGE_X) / 400.0);
        const double dx = std::max(std::fabs(x - LAKE_STRIP_X) - LAKE_STRIP_HALF_WIDTH, 0.0);
        const double dz = std::max({LAKE_STRIP_Z0 - z, 0.0, z - LAKE_STRIP_Z1});
        return kept * smoothstep(std::hypot(dx, dz) / 400.0);
    }

    static bool on_strip(double x, double z) {
        return std::fabs(x - LAKE_STRIP_X) <= LAKE_STRIP_HALF_WIDTH && z >= LAKE_STRIP_Z0 && z <= LAKE_STRIP_Z1;
    }

    static int floor_div(int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

    // The firing point's rise: a flat top 200 m across, sloping to the plain 450 m out.
    static double rise(double x, double z) {
        const double d = std::hypot(x - LAKE_FIRING_X, z - LAKE_FIRING_Z);
        if (std::fabs(x - LAKE_FIRING_X) <= 100.0 && std::fabs(z - LAKE_FIRING_Z) <= 100.0) return LAKE_RISE;
        if (d >= 450.0) return 0.0;
        const double t = std::clamp((d - 141.5) / (450.0 - 141.5), 0.0, 1.0);
        return LAKE_RISE * (0.5 + 0.5 * std::cos(3.14159265358979 * t));
    }

    uint16_t texture(int bi, int bj) const {
        if (lake_block(bi, bj)) return LAKE_TEXTURE_WATER;
        for (int di = -1; di <= 1; ++di)
            for (int dj = -1; dj <= 1; ++dj)
                if (lake_block(bi + di, bj + dj)) return LAKE_SAND;
        const int i = bi * LAKE_BLOCK, j = bj * LAKE_BLOCK;
        const double x = (i + 2) * double(LAKE_GAP), z = (j + 2) * double(LAKE_GAP);
        if (std::hypot(x - LAKE_FIRING_X, z - LAKE_FIRING_Z) < 350.0) return LAKE_SCRUB;  // the rise
        if (on_strip(x, z)) return LAKE_DIRT;
        // The range's floor ahead of the firing point.
        if (std::fabs(x - LAKE_FIRING_X) < 500.0 && z > LAKE_FIRING_Z && z < LAKE_FIRING_Z + 2000.0) return LAKE_DIRT;
        const int h = height(i + 2, j + 2);
        const int slope = std::abs(height(i + 4, j + 2) - height(i, j + 2)) + std::abs(height(i + 2, j + 4) - height(i + 2, j));
        if (slope > 70) return LAKE_ROCK;
        if (h > 330) return LAKE_ROCK;
        if (h > 240) return LAKE_SCRUB;
        return hash(bi, bj, 17) % 4 == 0 ? LAKE_DRY_GRASS : LAKE_MEADOW;
    }

    static uint32_t hash(int x, int y, uint32_t k) {
        uint32_t h = 0x51ED270Bu ^ static_cast<uint32_t>(x) * 0x85EBCA77u ^ static_cast<uint32_t>(y) * 0xC2B2AE3Du ^
                     k * 0x27D4EB2Fu;
        h ^= h >> 15;
        h *= 0x2C1B3C6Du;
        h ^= h >> 12;
        h *= 0x297A2D39u;
        h ^= h >> 15;
        return h;
    }
    static double lattice(int x, int y, int oct) { return (hash(x, y, 100 + oct) & 0xFFFF) / 65535.0; }
    static double noise(double x, double y, int oct) {
        const int xi = static_cast<int>(std::floor(x)), yi = static_cast<int>(std::floor(y));
        double fx = x - xi, fy = y - yi;
        fx = fx * fx * (3 - 2 * fx);
        fy = fy * fy * (3 - 2 * fy);
        const double a = lattice(xi, yi, oct), b = lattice(xi + 1, yi, oct);
        const double c = lattice(xi, yi + 1, oct), d = lattice(xi + 1, yi + 1, oct);
        return a + (b - a) * fx + (c - a) * fy + (a - b - c + d) * fx * fy;
    }
    static double fbm(double x, double y) {
        double sum = 0, amp = 1, norm = 0;
        for (int o = 0; o < 5; ++o) {
            sum += amp * noise(x, y, o);
            norm += amp;
            amp *= 0.5;
            x *= 2;
            y *= 2;
        }
        return sum / norm;
    }
};

}  // namespace terrain_files

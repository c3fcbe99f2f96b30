// Writers of the terrain tile files (.FTD heights, .FTC type words, .FTS
// ground-shape cells) and the seeded demo terrain; shared by terrainmake,
// the terrain tests and the benchmarks.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tools/groundmake/demo_ground.h"
#include "tools/shapetool/shape_model.h"
#include "tools/shapetool/texture_index_write.h"

namespace terrain_files {

constexpr int N = 128;

// 128-byte text header then 128 x 128 little-endian signed 16-bit heights.
inline std::string ftd_bytes(const std::vector<int16_t>& heights, int gap, int size = N) {
    std::string out(128, '\0');
    std::string head = "SIZE=" + std::to_string(size) + " GAP=" + std::to_string(gap);
    out.replace(0, head.size(), head);
    for (int16_t h : heights) {
        out += static_cast<char>(h & 0xFF);
        out += static_cast<char>((h >> 8) & 0xFF);
    }
    return out;
}

inline std::string ftc_bytes(const std::vector<uint16_t>& types) {
    std::string out;
    for (uint16_t t : types) {
        out += static_cast<char>(t & 0xFF);
        out += static_cast<char>(t >> 8);
    }
    return out;
}

struct ShapeCell { int x, z, rotation, flags, height; };

inline std::string fts_text(const std::vector<ShapeCell>& cells, int version = 2) {
    std::string out = "shapes " + std::to_string(version) + "\n";
    for (const ShapeCell& c : cells) {
        out += std::to_string(c.x) + " " + std::to_string(c.z) + " " + std::to_string(c.rotation) + " " +
               std::to_string(c.flags);
        if (version == 2) out += " " + std::to_string(c.height);
        out += "\n";
    }
    return out;
}

inline void write(const std::filesystem::path& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary) << bytes;
}

inline std::string tile_name(int tx, int tz, const char* ext) {
    auto part = [](int v) {
        char b[16];
        if (v >= 0) std::snprintf(b, sizeof b, "0%02d", v);
        else std::snprintf(b, sizeof b, "_%02d", -v);
        return std::string(b);
    };
    return "T" + part(tx) + part(tz) + "." + ext;
}

// Seeded value noise: one seed always gives the same terrain.
class DemoTerrain {
public:
    explicit DemoTerrain(uint32_t seed) : seed_(seed) {}

    // River along a wavy line in z, plateau in the south-east, ridge to the north-west.
    double river_z(int i) const { return 128.0 + 40.0 * std::sin(i / 37.0); }

    int16_t height(int i, int j) const {
        double h = 180.0 + 140.0 * fbm(i / 48.0, j / 48.0);
        double d = std::fabs(j - river_z(i));
        if (d < 14.0) h = 60.0 + (h - 60.0) * (d / 14.0) * (d / 14.0);  // valley
        double pd = std::hypot(i - 190.0, j - 60.0);
        if (pd < 30.0) h = 420.0;  // plateau
        else if (pd < 40.0) h += (420.0 - h) * (40.0 - pd) / 10.0;
        double rd = std::fabs((i - j) - (-90.0));
        if (rd < 12.0 && j > 170) h += 260.0 * (1.0 - rd / 12.0);  // ridge
        return static_cast<int16_t>(std::lround(h));
    }

    uint16_t type(int bi, int bj) const {
        int i = bi * 4, j = bj * 4;
        int h = height(i + 2, j + 2);
        int slope = std::abs(height(i + 4, j + 2) - height(i, j + 2)) +
                    std::abs(height(i + 2, j + 4) - height(i + 2, j));
        using namespace demo_ground;
        uint16_t id = h < 66 ? WATER : h < 90 ? SAND : h < 220 ? GRASS : h < 360 ? DRY_GRASS : SNOW;
        if (slope > 60) id = ROCK;
        uint32_t r = hash(bi, bj, 99);
        uint16_t word = id;
        if (r % 5 == 0) word |= 0x200;                  // mirror
        word |= static_cast<uint16_t>((r >> 4) & 3) << 14;  // rotation
        word |= static_cast<uint16_t>(distance_texture(id) << 12);
        // Now and then a block of land (the substitutes are textures 1-3)
        // lies unturned up close: its own texture as the level-A substitute.
        if (id <= ROCK && r % 23 == 0) word |= static_cast<uint16_t>(id << 10);
        return word;
    }

    // Ground shapes along the river banks of tile (tx, tz): z counts rows from the far edge.
    std::vector<ShapeCell> shapes(int tx, int tz) const {
        std::vector<ShapeCell> out;
        for (int x = 0; x < N; x += 3) {
            int i = tx * N + x;
            int j = static_cast<int>(std::lround(river_z(i)));
            int row = j - tz * N;
            if (row < 0 || row >= N) continue;
            int rot = static_cast<int>(hash(i, j, 7) & 3);
            out.push_back({x, N - 1 - row, rot, 1, 0});                 // bank: replaces the ground
            if (row + 1 < N) out.push_back({x, N - 2 - row, rot, 2 | 0x1000, 5});  // lies on top
        }
        return out;
    }

    void write_tile(const std::filesystem::path& dir, int tx, int tz, int gap = 100) const {
        std::vector<int16_t> h(N * N);
        for (int j = 0; j < N; ++j)
            for (int i = 0; i < N; ++i) h[j * N + i] = height(tx * N + i, tz * N + j);
        std::vector<uint16_t> t((N / 4) * (N / 4));
        for (int bj = 0; bj < N / 4; ++bj)
            for (int bi = 0; bi < N / 4; ++bi) t[bj * (N / 4) + bi] = type(tx * N / 4 + bi, tz * N / 4 + bj);
        write(dir / tile_name(tx, tz, "FTD"), ftd_bytes(h, gap));
        write(dir / tile_name(tx, tz, "FTC"), ftc_bytes(t));
        write(dir / tile_name(tx, tz, "FTS"), fts_text(shapes(tx, tz)));
    }

private:
    uint32_t hash(int x, int y, uint32_t k) const {
        uint32_t h = seed_ * 0x9E3779B1u ^ static_cast<uint32_t>(x) * 0x85EBCA77u ^
                     static_cast<uint32_t>(y) * 0xC2B2AE3Du ^ k * 0x27D4EB2Fu;
        h ^= h >> 15;
        h *= 0x2C1B3C6Du;
        h ^= h >> 12;
        h *= 0x297A2D39u;
        h ^= h >> 15;
        return h;
    }
    double lattice(int x, int y, int oct) const { return (hash(x, y, oct) & 0xFFFF) / 65535.0; }
    double noise(double x, double y, int oct) const {
        int xi = static_cast<int>(std::floor(x)), yi = static_cast<int>(std::floor(y));
        double fx = x - xi, fy = y - yi;
        fx = fx * fx * (3 - 2 * fx);
        fy = fy * fy * (3 - 2 * fy);
        double a = lattice(xi, yi, oct), b = lattice(xi + 1, yi, oct);
        double c = lattice(xi, yi + 1, oct), d = lattice(xi + 1, yi + 1, oct);
        return a + (b - a) * fx + (c - a) * fy + (a - b - c + d) * fx * fy;
    }
    double fbm(double x, double y) const {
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
    uint32_t seed_;
};

// Ground shape 1: a river bank that replaces its cell, banks sloping down
// to a water channel 6 m deep; ground shape 2: a low gravel bar lying on top
// of the ground. Both faces of every quad, so either winding draws. Every
// face is textured (the renderer draws textured faces only): texture 1 of
// the shape's index is the bank's earth or the gravel, texture 2 the water.
inline constexpr uint16_t GROUND_SHAPE_FACE = 0x1C;  // light grey: lighting alone shades the texture
inline shapekit::ShapeModel ground_shape(int which) {
    const int32_t h = 102400;  // half a cell, file units
    const int32_t m = 2048;    // one metre, file units
    shapekit::ShapeLevel level;
    level.range = 2000;
    auto quad = [&level](std::array<int32_t, 3> a, std::array<int32_t, 3> b, std::array<int32_t, 3> c,
                         std::array<int32_t, 3> d, int texture) {
        const auto colour = static_cast<uint16_t>(texture << 8 | GROUND_SHAPE_FACE);
        uint16_t n = static_cast<uint16_t>(level.points.size());
        level.points.insert(level.points.end(), {a, b, c, d});
        level.polygons.push_back({colour, {n, static_cast<uint16_t>(n + 1), static_cast<uint16_t>(n + 2),
                                           static_cast<uint16_t>(n + 3)}});
        level.polygons.push_back({colour, {static_cast<uint16_t>(n + 3), static_cast<uint16_t>(n + 2),
                                           static_cast<uint16_t>(n + 1), n}});
    };
    if (which == 1) {
        const int32_t w = h / 3;
        quad({-h, 0, -h}, {-h, 0, h}, {-w, -6 * m, h}, {-w, -6 * m, -h}, 1);  // bank
        quad({-w, -6 * m, -h}, {-w, -6 * m, h}, {w, -6 * m, h}, {w, -6 * m, -h}, 2);  // water
        quad({w, -6 * m, -h}, {w, -6 * m, h}, {h, 0, h}, {h, 0, -h}, 1);
    } else {
        const int32_t w = h / 2;
        quad({-w, m, -w}, {-w, m, w}, {w, m, w}, {w, m, -w}, 1);
    }
    shapekit::ShapeModel model;
    model.levels.push_back(level);
    return model;
}

// Texture images of the ground shapes (SUR files beside them).
inline const char* const GROUND_SHAPE_IMAGES[] = {"gsbank", "gswater", "gsgravel"};

// The texture index of ground shape `which` (version 4): each texture spans
// its whole image on every quad, one pair per corner.
inline std::string ground_shape_index(int which) {
    shapekit::TextureIndex index;
    const std::vector<std::array<int32_t, 2>> whole = {{0, 0}, {65535, 0}, {65535, 65535}, {0, 65535}};
    if (which == 1) {
        index.records.push_back({1, whole, GROUND_SHAPE_IMAGES[0], 0, 0});
        index.records.push_back({2, whole, GROUND_SHAPE_IMAGES[1], 0, 0});
    } else {
        index.records.push_back({1, whole, GROUND_SHAPE_IMAGES[2], 0, 0});
    }
    return shapekit::write_fti(index);
}

}  // namespace terrain_files

// The planner demo's map and texts, shared by plannermake, the tests and the
// benchmarks: the shaded relief of the demo terrain with a grid, the map
// data file's text and the briefing.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "tools/imagekit/picture.h"
#include "tools/terrainmake/tile_write.h"

namespace planner_data {

inline constexpr int MAP_SIDE = 512;  // W = H: 2 x 2 tiles of 256
inline constexpr int TILE_SIDE = 256;
inline constexpr int GRID_STEP = 64;

struct Area {
    const char* stem;      // tile names "<stem>00".."<stem>11", overview "<stem>_ov"
    const char* map_file;  // "mapcol.dat"
    const char* easy;      // "c128.sur"
    uint32_t seed;
    bool cold;  // the second area's paler colours
};
inline const Area AREAS[] = {{"mc", "mapcol.dat", "c128.sur", 2024, false},
                             {"mr", "maprus.dat", "r128.sur", 2025, true}};

// The relief of the whole map, MAP_SIDE square, north up.
inline imagekit::Picture relief(const Area& area) {
    const terrain_files::DemoTerrain terrain(area.seed);
    constexpr int S = 2 * terrain_files::N + 1;
    std::vector<double> h(static_cast<size_t>(S) * S);
    for (int j = 0; j < S; ++j)
        for (int i = 0; i < S; ++i) h[static_cast<size_t>(j) * S + i] = terrain.height(i, j);
    const auto at = [&h](double i, double j) {
        i = std::clamp(i, 0.0, S - 1.001);
        j = std::clamp(j, 0.0, S - 1.001);
        const int i0 = static_cast<int>(i), j0 = static_cast<int>(j);
        const double fi = i - i0, fj = j - j0;
        const auto v = [&h](int a, int b) { return h[static_cast<size_t>(b) * S + a]; };
        return v(i0, j0) * (1 - fi) * (1 - fj) + v(i0 + 1, j0) * fi * (1 - fj) + v(i0, j0 + 1) * (1 - fi) * fj +
               v(i0 + 1, j0 + 1) * fi * fj;
    };
    imagekit::Picture p(MAP_SIDE, MAP_SIDE);
    for (int y = 0; y < MAP_SIDE; ++y) {
        for (int x = 0; x < MAP_SIDE; ++x) {
            const double i = x / 2.0, j = (MAP_SIDE - 1 - y) / 2.0;
            const double height = at(i, j);
            const double dx = at(i + 0.5, j) - at(i - 0.5, j), dz = at(i, j + 0.5) - at(i, j - 0.5);
            // Light from the north-west, above.
            const double shade = std::clamp(0.75 + (-dx + dz) * 0.02, 0.35, 1.25);
            double r, g, b;
            if (height < 66) {
                r = 40, g = 80, b = 170;
            } else if (height < 90) {
                r = 200, g = 185, b = 130;
            } else if (height < 220) {
                r = area.cold ? 90 : 70, g = area.cold ? 130 : 140, b = area.cold ? 110 : 60;
            } else if (height < 360) {
                r = area.cold ? 150 : 165, g = area.cold ? 150 : 145, b = area.cold ? 130 : 80;
            } else {
                r = g = b = 235;
            }
            const auto c = [shade](double v) { return static_cast<uint8_t>(std::clamp(v * shade, 0.0, 255.0)); };
            sColour colour = {c(b), c(g), c(r), 255};
            if (x % GRID_STEP == 0 || y % GRID_STEP == 0) colour = {30, 30, 30, 255};
            p.at(x, y) = colour;
        }
    }
    return p;
}

// A part of a picture.
inline imagekit::Picture crop(const imagekit::Picture& from, int x0, int y0, int w, int h) {
    imagekit::Picture p(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) p.at(x, y) = from.at(x0 + x, y0 + y);
    return p;
}

// The picture scaled to w x h by averaging the pixels under each new one.
inline imagekit::Picture shrink(const imagekit::Picture& from, int w, int h) {
    imagekit::Picture p(w, h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const int x0 = x * from.width / w, x1 = std::max(x0 + 1, (x + 1) * from.width / w);
            const int y0 = y * from.height / h, y1 = std::max(y0 + 1, (y + 1) * from.height / h);
            int sum[3] = {0, 0, 0}, n = 0;
            for (int v = y0; v < y1; ++v)
                for (int u = x0; u < x1; ++u, ++n) {
                    sum[0] += from.at(u, v).blue;
                    sum[1] += from.at(u, v).green;
                    sum[2] += from.at(u, v).red;
                }
            p.at(x, y) = {static_cast<uint8_t>(sum[0] / n), static_cast<uint8_t>(sum[1] / n),
                          static_cast<uint8_t>(sum[2] / n), 255};
        }
    }
    return p;
}

inline std::string tile_name(const Area& area, int row, int column) {
    return std::string(area.stem) + std::to_string(row) + std::to_string(column);
}

// The map data file: 2 x 2 tiles of 256, maximum zoom 5, the map's window
// on the screen (the picture at 35, 37, 400 square), the overview.
inline std::string map_data_text(const Area& area) {
    std::string text = "# The map of the planner demo: grid, tile size, tiles row by row,\n"
                       "# maximum zoom, the map window, the overview picture.\n2 2 256 256\n";
    for (int row = 0; row < 2; ++row)
        for (int column = 0; column < 2; ++column) text += "\"" + tile_name(area, row, column) + "\"\n";
    text += "5 35 37 400 400\n\"" + std::string(area.stem) + "_ov\"\n";
    return text;
}

// The briefing: 60 lines of our own words, one word wider than any window
// and one run of 300 characters without a break.
inline std::string briefing() {
    static const char* const sentences[] = {
        "Two aircraft leave the forward strip at first light and hold low along the river.",
        "The valley narrows past the third grid line; keep the ridge on your left.",
        "Expect light fire from the plateau. Do not climb above the tree line.",
        "Fuel allows forty minutes on station; the tanker waits at the southern bend.",
        "Report each grid crossing on the second channel.",
        "",
    };
    std::string text = "OPERATION QUIET RIVER - DEVELOPMENT BRIEFING\n\n";
    int line = 2;
    for (int k = 0; line < 60; ++k, ++line) {
        if (line == 20) {
            text += "Callsign: Thunderhawk-Overwatch-Relay-Station-Ninety-Nine-Bravo-Extended relays.\n";
        } else if (line == 40) {
            std::string run = "Waypoints:";
            for (int n = 0; run.size() < 300; ++n) run += std::to_string(100 + n * 7) + "." + std::to_string(n % 10) + "/";
            text += run.substr(0, 300) + "\n";
        } else {
            text += std::string(sentences[k % 6]) + "\n";
        }
    }
    return text;
}

}  // namespace planner_data

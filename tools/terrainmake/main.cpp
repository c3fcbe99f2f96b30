// terrainmake: writes the demo terrain "terrain/utah" (tiles T000000,
// T001000, T000001, T001001) from a seed; with --set6 it writes a 6 x 6 set
// for the benchmarks; with --scenario the flight scenarios' level terrain
// with its one hill (scenario_terrain.h) instead; with --lake the first
// area's terrain with its range and lake and the strip beyond its east edge
// (lake_terrain.h, six tiles). One seed always
// gives the same bytes.
//   terrainmake <directory> [seed] [--set6] [--scenario | --lake]
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tools/terrainmake/ground_shape_files.h"
#include "tools/terrainmake/lake_terrain.h"
#include "tools/terrainmake/scenario_terrain.h"
#include "tools/terrainmake/tile_write.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: terrainmake <directory> [seed] [--set6] [--scenario | --lake]\n");
        return 2;
    }
    uint32_t seed = 2024;
    bool six = false, scenario = false, lake = false;
    for (int k = 2; k < argc; ++k) {
        if (std::strcmp(argv[k], "--set6") == 0) six = true;
        else if (std::strcmp(argv[k], "--scenario") == 0) scenario = true;
        else if (std::strcmp(argv[k], "--lake") == 0) lake = true;
        else seed = static_cast<uint32_t>(std::strtoul(argv[k], nullptr, 10));
    }
    std::filesystem::path dir(argv[1]);
    std::filesystem::create_directories(dir);
    if (scenario) {
        for (int tz = 0; tz < 2; ++tz)
            for (int tx = 0; tx < 2; ++tx) terrain_files::write_scenario_tile(dir, tx, tz);
        return 0;
    }
    if (lake) {
        const terrain_files::LakeTerrain area{};
        for (int tz = 0; tz < terrain_files::LAKE_TILES_Z; ++tz)
            for (int tx = 0; tx < terrain_files::LAKE_TILES_X; ++tx) area.write_tile(dir, tx, tz);
        return 0;
    }
    terrain_files::DemoTerrain demo(seed);
    int n = six ? 6 : 2;
    for (int tz = 0; tz < n; ++tz)
        for (int tx = 0; tx < n; ++tx) demo.write_tile(dir, tx, tz);
    // Ground shapes of our own (file units are half world units; a 100 m cell is 204800 across).
    if (!terrain_files::write_ground_shapes(dir)) {
        std::fprintf(stderr, "terrainmake: cannot write the ground shapes into %s\n", dir.string().c_str());
        return 1;
    }
    return 0;
}

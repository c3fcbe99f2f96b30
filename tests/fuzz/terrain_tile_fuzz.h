// Terrain tile files from outside: any bytes in one of the tile's files
// either load (and every query of the window stays within it) or end in the
// reader's fatal message. The fatal module is replaced here: `stop` throws
// back to the fuzzer. Header only, with the fatal module's functions: each
// fuzz target is one source file that includes it once.
#pragma once

#include <cstdint>
#include <string>

#include "dunmoss/runtime/fatal.h"
#include "sim/terrain/terrain.h"
#include "tests/fuzz/fuzz_support.h"

namespace terrain_fuzz {

struct Stopped {};

inline void run(const char* ext, const uint8_t* data, size_t size) {
    static const fuzz::Files files = [] {
        fuzz::Files f = fuzz::set_up_files("terrain");
        set_terrain_path(f.path);
        setup_terrain();
        return f;
    }();
    if (!fuzz::write_file(files.dir + "T000000." + ext, data, size)) return;
    try {
        load_terrain_tile(0, 0, 1, 1);
    } catch (const Stopped&) {
        return;
    }
    terrain.origin_x = terrain.origin_z = -128;
    for (int32_t x = -3; x < 130 * 102400; x += 1234567)
        for (int32_t z = -3; z < 130 * 102400; z += 1234567) {
            (void)get_terrain_height(x, z);
            (void)get_terrain_type(x, z);
        }
    TerrainPoint a{1000, 50000, 1000}, b{12000000, 900000, 13000000};
    (void)terrain_line_of_sight(a, b);
    (void)terrain_line_of_sight_coarse(a, b);
    reset_terrain_window();
}

}  // namespace terrain_fuzz

void add_exit_handler(ExitHandler) {}
void stop(const char*, ...) { throw terrain_fuzz::Stopped{}; }
void stop_titled(const char*, const char*, ...) { throw terrain_fuzz::Stopped{}; }
int message_box(int, const char*, const char*, ...) { return 1; }
void debug_trace(const char*, const char*, ...) {}

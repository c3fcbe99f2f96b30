// Set-up shared by the benchmarks of game objects: a directory holding what
// every game object reads (the object tables and the default shatter
// files), serving as the data, shatter, shape and texture directory, and
// the engine's objects and world with A_world and A_mobile.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>

#include "dunmoss/files/fileio.h"
#include "dunmoss/maths/trig.h"
#include "dunmoss/runtime/symbols.h"
#include "dunmoss/scene/shape.h"
#include "dunmoss/world/objects.h"
#include "dunmoss/world/world.h"
#include "sim/common/game_setup.h"
#include "sim/common/geometry.h"
#include "sim/objects/a_mobile.h"
#include "sim/weapons/shatter.h"

namespace bench {

// `dir` (made when missing) with the object tables and shatter files; the
// path to it, set as the game's directories.
inline FilePath* game_object_directory(const std::filesystem::path& dir) {
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "obj_list.dat") << "\"OBJECT_LIST\" 0\n";
    std::ofstream(dir / "grthreat.dat") << "\"GR_THREAT_LIST\" 0\n";
    for (int size = 0; size < SHATTER_SIZE_CLASSES; ++size)
        std::ofstream(dir / ("default" + std::to_string(size) + ".sha")) << "0\n";
    FilePath* path = fileio_new_path((dir.string() + "/").c_str(), nullptr);
    data_path = shatter_path = path;
    set_shape_dir(path);
    set_shape_texture_dir(path);
    return path;
}

// Symbols, trigonometry, objects, the world, the random table and the
// classes A_world and A_mobile: once a run.
inline void set_up_game_objects() {
    static const bool done = [] {
        setup_symbols();
        setup_symbol_t();
        setup_trig_tables();
        setup_objects();
        setup_world();
        build_random_table();
        init_a_world_class();
        init_a_mobile_class();
        return true;
    }();
    (void)done;
}

}  // namespace bench

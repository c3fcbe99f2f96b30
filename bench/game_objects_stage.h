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
#include "sim/heli/vortak_local.h"
#include "sim/objects/a_mobile.h"
#include "sim/weapons/shatter.h"
#include "tools/shapetool/shape_model.h"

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

// What a Vortak reads when it is made, into `dir`: its flight-model and
// weapon tables, every part, weapon and shadow shape as one small triangle
// (the shadows whole and less each mask of broken parts) and its shatter
// files.
inline void write_vortak_files(const std::filesystem::path& dir) {
    shapekit::ShapeLevel level;
    level.range = 4000;
    level.points = {{-256, 0, -256}, {256, 0, -256}, {0, 512, 0}};
    level.polygons = {{0x20, {0, 1, 2}}};
    shapekit::ShapeModel model;
    model.levels.push_back(level);
    const std::string shape = shapekit::write_fsd(model);
    std::ofstream(dir / "easyheli.dat") << "MAX_G 3.5\nMAX_SPEED 160\nDRAFT_SPEED 3000\n";
    std::ofstream(dir / "weaponry.dat") << "2\nNothing NO_WEAPON_WT 0 0 1 FALSE FALSE 0 NO_BLAST SUN_LIT\n"
                                           "Vortak_Gun BULLET_WT 820 6 3 TRUE FALSE 2 TINY_BLAST SELF_LIT\n";
    for (const VortakPartRow& row : vortak_part_rows)
        for (const char* name : {row.normal, row.spinning, row.alternative})
            if (name != nullptr)
                for (const std::string& file : {std::string(name), "s" + std::string(name)})
                    std::ofstream(dir / file) << shape;
    for (const char* name : {"vkcol.fsd", "vktrace.FSD", "tracer.FSD", "hel04.fsd", "hydra2.fsd", "stinger.fsd"})
        std::ofstream(dir / name) << shape;
    for (const char* name : {"shad_bod.fsd", "shad_rot.fsd", "genshad.fsd"}) std::ofstream(dir / name) << shape;
    for (int mask = 0; mask < 16; ++mask)
        std::ofstream(dir / ("vkshad" + std::string(mask < 10 ? "0" : "") + std::to_string(mask) + ".fsd")) << shape;
    for (const char* name : {"rotors.sha", "ground.sha"}) std::ofstream(dir / name) << "0\n";
}

}  // namespace bench

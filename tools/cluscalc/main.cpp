// cluscalc [--area utah|colombia|russia] [--frames N] <terrain dir> <table dir> <output dir>
// Walks an area's grid with a Cluscalc: each frame pages the terrain in
// around the point under test and sends the object special_update, until it
// has written its fragment of Cluster lines into the output directory. The
// table directory holds the object tables every game object reads
// ("obj_list.dat", "grthreat.dat"). Headings come from the game's random
// table. Exit code 0 when the fragment was written, 1 when the walk did not
// finish within the frames (no terrain there), 2 for a bad command line.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "dunmoss/files/fileio.h"
#include "dunmoss/maths/trig.h"
#include "dunmoss/runtime/alloc.h"
#include "dunmoss/runtime/symbols.h"
#include "dunmoss/scene/shape.h"
#include "dunmoss/world/objects.h"
#include "dunmoss/world/world.h"
#include "dunmoss/world/worldfile.h"
#include "sim/objects/a_mobile.h"
#include "sim/objects/emitters.h"
#include "sim/scenery/cluster.h"
#include "sim/common/game_setup.h"
#include "sim/common/geometry.h"
#include "sim/terrain/ground_shapes.h"
#include "sim/terrain/terrain.h"
#include "sim/weapons/shatter.h"

namespace {

constexpr int32_t GRID_STEP = 1600 * 1024;

int usage(const char* why) {
    std::fprintf(stderr,
                 "cluscalc: %s\nusage: cluscalc [--area utah|colombia|russia] [--frames N] <terrain dir> "
                 "<table dir> <output dir>\n",
                 why);
    return 2;
}

FilePath* path_of(const std::string& dir) {
    std::error_code error;
    std::filesystem::create_directories(dir, error);
    return fileio_new_path((std::filesystem::absolute(dir).string() + "/").c_str(), nullptr);
}

const char* area_key(const std::string& name) {
    if (name == "utah") return ":Utah ";
    if (name == "colombia") return ":Colombia ";
    if (name == "russia") return ":Russia ";
    return nullptr;
}

void set_up_objects() {
    setup_symbols();
    setup_symbol_t();
    setup_trig_tables();
    setup_objects();
    setup_world();
    build_random_table();
    random_table_index = 0;
    init_a_world_class();
    init_a_mobile_class();
    init_object_sounds();
    init_cluscalc_class();
}

int32_t make_cluscalc(const char* key) {
    const int32_t id = new_object(class_by_name("Cluscalc"));
    RecordBody body{};
    std::snprintf(body.text, sizeof body.text, "%s", key);
    body.size = static_cast<int32_t>(std::strlen(body.text));
    send2(id, getsym("fd_read"), reinterpret_cast<intptr_t>(&body));
    return id;
}

// One frame: the terrain around the point under test, then the step.
void frame(int32_t id, Symbol* special_update) {
    const BaseData* base = base_data(id);
    terrain.viewer_x = base->x;
    terrain.viewer_z = base->z;
    page_terrain_tiles();
    send1(id, special_update);
}

}  // namespace

int main(int argc, char** argv) {
    std::string area = "utah", dirs[3];
    int given = 0;
    long max_frames = 100000;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--area" && i + 1 < argc) {
            area = argv[++i];
        } else if (a == "--frames" && i + 1 < argc) {
            max_frames = std::strtol(argv[++i], nullptr, 10);
        } else if (given < 3) {
            dirs[given++] = a;
        } else {
            return usage(("unknown argument " + a).c_str());
        }
    }
    const char* key = area_key(area);
    if (key == nullptr) return usage("unknown area");
    if (given < 3) return usage("give the terrain, table and output directories");
    if (max_frames < 1) return usage("bad --frames");

    block_alloc_setup();
    fileio_setup();
    FilePath* terrain_dir = path_of(dirs[0]);
    data_path = path_of(dirs[1]);
    FilePath* output = path_of(dirs[2]);
    if (terrain_dir == nullptr || data_path == nullptr || output == nullptr) return usage("cannot use the directories");
    // Every game object reads a shatter file: the data tree's, beside the tables.
    shatter_path = path_of((std::filesystem::absolute(dirs[1]) / ".." / "shatter").lexically_normal().string());
    set_up_objects();
    set_shape_dir(terrain_dir);
    set_terrain_path(terrain_dir);
    setup_terrain();
    set_cluscalc_output_path(output);

    const int32_t id = make_cluscalc(key);
    Symbol* special_update = getsym("special_update");
    long frames = 0;
    while (!cluscalc_done(id) && frames < max_frames) {
        frame(id, special_update);
        ++frames;
    }
    const CluscalcArea& grid = cluscalc_area();
    const int32_t per_side = grid.grid_size / GRID_STEP;
    const int32_t rejected = cluscalc_rejected(id);
    const int done = cluscalc_done(id);
    if (done) {
        std::printf("cluscalc: area %d, %ld frames, %d points kept, %d turned down, wrote %s\n", grid.area, frames,
                    per_side * per_side - rejected, rejected, grid.output_name);
    } else {
        std::printf("cluscalc: area %d, not done after %ld frames (no terrain at %d m, %d m)\n", grid.area, frames,
                    base_data(id)->x / 1024, base_data(id)->z / 1024);
    }
    set_cluscalc_output_path(nullptr);
    kill_all_objects();
    free_terrain();
    fileio_free_path(terrain_dir);
    fileio_free_path(output);
    fileio_free_path(data_path);
    data_path = nullptr;
    free_shatter_files();
    fileio_free_path(shatter_path);
    shatter_path = nullptr;
    fileio_tidyup();
    return done ? 0 : 1;
}

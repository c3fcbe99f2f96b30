// Projectile hit tests and blasts: N projectiles crossing M objects of one
// world block (objects with shape instances from a draw pass; every
// projectile finds a candidate and asks it to confirm through its shape),
// and one blast of each row over one to four blocks of 500 objects.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "dunmoss/files/fileio.h"
#include "dunmoss/graphics/graphics.h"
#include "dunmoss/maths/trig.h"
#include "dunmoss/runtime/alloc.h"
#include "dunmoss/runtime/clock.h"
#include "dunmoss/runtime/symbols.h"
#include "dunmoss/scene/shape.h"
#include "dunmoss/scene/view.h"
#include "dunmoss/scene/view_draw.h"
#include "dunmoss/world/objects.h"
#include "dunmoss/world/world.h"
#include "dunmoss/world/world_local.h"
#include "sim/ai/threat.h"
#include "sim/common/game_setup.h"
#include "sim/common/geometry.h"
#include "sim/objects/a_mobile.h"
#include "sim/weapons/shatter.h"
#include "sim/weapons/weapon.h"
#include "sim/weapons/weapon_hits.h"
#include "tools/shapetool/shape_model.h"

namespace {

constexpr int32_t M = 1024;
// Area 1's block of x 0..5120 m, z 0..5120 m; its corner at (0, 0).
constexpr int32_t BLOCK_CENTRE = 2560 * M;

intptr_t take_it(int32_t, intptr_t, intptr_t, intptr_t, intptr_t) { return 1; }
intptr_t ignore(int32_t, intptr_t, intptr_t, intptr_t, intptr_t) { return 0; }

ClassRecord* target_class = nullptr;

bool set_up() {
    static const bool ready = [] {
        namespace fs = std::filesystem;
        const fs::path dir = fs::temp_directory_path() / "vortak_bench_weapons";
        fs::create_directories(dir);
        std::ofstream(dir / "obj_list.dat") << "\"OBJECT_LIST\" 0\n";
        std::ofstream(dir / "grthreat.dat") << "\"GR_THREAT_LIST\" 0\n";
        // Row 1 a gun round with a 25 m hit radius: every pass finds a candidate.
        std::ofstream(dir / "weaponry.dat") << "2\nNothing NO_WEAPON_WT 0 0 1 FALSE FALSE 0 NO_BLAST SUN_LIT\n"
                                               "Gun BULLET_WT 800 6 3 TRUE FALSE 25 TINY_BLAST SELF_LIT\n";
        shapekit::ShapeLevel level;
        level.range = 4000;
        level.points = {{-1024, 0, -1024}, {1024, 0, -1024}, {1024, 0, 1024}, {-1024, 0, 1024}, {0, 2048, 0}};
        level.polygons = {{0x20, {0, 1, 4}}, {0x20, {1, 2, 4}}, {0x20, {2, 3, 4}}, {0x20, {3, 0, 4}}};
        shapekit::ShapeModel box;
        box.levels.push_back(level);
        std::ofstream(dir / "box.fsd") << shapekit::write_fsd(box);
        for (int size = 0; size < SHATTER_SIZE_CLASSES; ++size)
            std::ofstream(dir / ("default" + std::to_string(size) + ".sha")) << "0\n";
        block_alloc_setup();
        setup_symbols();
        setup_symbol_t();
        setup_trig_tables();
        fileio_setup();
        data_path = fileio_new_path((dir.string() + "/").c_str(), nullptr);
        shatter_path = data_path;
        set_shape_dir(data_path);
        setup_objects();
        setup_world();
        build_random_table();
        init_view();
        init_a_world_class();
        init_a_mobile_class();
        init_Threat_class();
        setup_world_blocks(1);
        new_threater();
        init_weapon_classes();
        target_class = derive_class(class_a_mobile, "BenchTarget");
        declare_method(target_class, "accept_blast", 2, take_it);
        declare_method(target_class, "suppress", 1, ignore);
        graphics_state.near_distance = 500;
        graphics_state.far_distance = 10240000;
        frame_delta = 2;
        return true;
    }();
    return ready;
}

// `count` objects on a square lattice of `spacing` around (x, z), filed in
// their blocks, with shape instances from one draw pass.
std::vector<int32_t> place_objects(int count, int32_t x, int32_t z, int32_t spacing) {
    std::vector<int32_t> ids;
    int side = 1;
    while (side * side < count) ++side;
    view_state.viewer_position = Vector{x, 100 * M, z - 300 * M};
    view_state.viewer_matrix = identity_matrix;
    for (int k = 0; k < count; ++k) {
        const int32_t id = new_object(target_class);
        BaseData* b = base_data(id);
        b->x = x + (k % side - side / 2) * spacing;
        b->y = 0;
        b->z = z + (k / side - side / 2) * spacing;
        world_data(id)->shape = get_shape("box.fsd");
        set_object_extents(id);
        common_record(id)->side = 1;
        add_obj_to_block(id, get_block_index(b->x, b->z), 1);
        attach_object(id);
        ids.push_back(id);
    }
    draw_world_objects();
    return ids;
}

void remove_objects(const std::vector<int32_t>& ids) {
    for (const int32_t id : ids) {
        const BaseData* b = base_data(id);
        remove_obj_from_block(id, get_block_index(b->x, b->z), 1);
    }
    kill_all_objects();
    purge_threat_lists();
    clear_view();
    init_view();
}

void BM_HitTests(benchmark::State& state) {
    set_up();
    const int projectiles = static_cast<int>(state.range(0));
    const int objects = static_cast<int>(state.range(1));
    // The third argument 0 keeps the scan to its walk of the lists.
    state.SetLabel(hit_scan_packed(state.range(2) != 0) ? "packed scan" : "list walk");
    const std::vector<int32_t> targets = place_objects(objects, BLOCK_CENTRE, BLOCK_CENTRE, 8 * M);
    std::vector<int32_t> shots;
    for (int k = 0; k < projectiles; ++k) {
        const int32_t id = new_object(class_weapon);
        const int32_t at[3] = {BLOCK_CENTRE + (k % 50 - 25) * 5 * M, 6 * M, BLOCK_CENTRE - 100 * M};
        release_weapon(weapon_instance(id), 0, at, &identity_matrix, 1);
        shots.push_back(id);
    }
    for (auto _ : state) {
        for (const int32_t id : shots) {
            // Along z above the lattice: each pass finds a candidate whose
            // shape the round then misses.
            WeaponData& w = *weapon_instance(id);
            w.amobile.last_position[2] = BLOCK_CENTRE - 20 * M;
            w.amobile.mobile.world.base.z = BLOCK_CENTRE;
            benchmark::DoNotOptimize(check_weapons_collisions(id));
        }
    }
    state.counters["projectiles_alive"] = static_cast<double>(
        std::count_if(shots.begin(), shots.end(), [](int32_t id) { return (base_data(id)->flags & OBJ_DYING) == 0; }));
    for (const int32_t id : shots) delete_object(id);
    remove_objects(targets);
    hit_scan_packed(true);
}
BENCHMARK(BM_HitTests)
    ->Args({200, 500, 1})
    ->Args({50, 100, 1})
    ->Args({500, 2000, 1})
    ->Args({200, 500, 0})
    ->Unit(benchmark::kMicrosecond);

void BM_Blast(benchmark::State& state) {
    set_up();
    const auto row = static_cast<int32_t>(state.range(0));
    const int blocks = static_cast<int>(state.range(1));
    // Blocks around the corner (0, 0) of four: 500 objects each, within the
    // reach of the largest blast.
    std::vector<int32_t> all;
    const int32_t centres[4][2] = {{40 * M, 40 * M}, {-40 * M, 40 * M}, {40 * M, -40 * M}, {-40 * M, -40 * M}};
    for (int b = 0; b < blocks; ++b) {
        const std::vector<int32_t> ids = place_objects(500, centres[b][0], 5120 * M + centres[b][1], 3 * M);
        all.insert(all.end(), ids.begin(), ids.end());
    }
    const int32_t id = new_object(class_weapon);
    const int32_t at[3] = {0, 0, 5120 * M};
    release_weapon(weapon_instance(id), 0, at, &identity_matrix, 1);
    base_data(id)->x = 0;
    base_data(id)->z = 5120 * M;
    for (auto _ : state) blast_damage(id, weapon_instance(id), &blast_table[row]);
    state.SetLabel(blast_table[row].name);
    delete_object(id);
    remove_objects(all);
}
BENCHMARK(BM_Blast)
    ->ArgsProduct({{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, {1, 2, 4}})
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

// Steered missiles in flight: one frame's update of 20 missiles (ten
// air-to-air missiles on a helicopter-sized target, ten laser-guided ones
// diving on a ground target), each put back at its start every frame so the
// flight stays the same; and the seeker's question alone.
#include <benchmark/benchmark.h>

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
#include "sim/common/placeholder_log.h"
#include "sim/objects/a_mobile.h"
#include "sim/weapons/guided.h"
#include "sim/weapons/weapon.h"
#include "tools/shapetool/shape_model.h"

namespace {

constexpr int32_t M = 1024;
constexpr int MISSILES = 20;

// Null until set_up derives it, so set_up has to run before launch_missiles.
ClassRecord* target_class = nullptr;

bool set_up() {
    static const bool ready = [] {
        namespace fs = std::filesystem;
        const fs::path dir = fs::temp_directory_path() / "vortak_bench_guided";
        fs::create_directories(dir);
        std::ofstream(dir / "obj_list.dat") << "\"OBJECT_LIST\" 0\n";
        std::ofstream(dir / "grthreat.dat") << "\"GR_THREAT_LIST\" 0\n";
        // The leading 8 is the number of weapon rows that follow; adding or dropping a row means
        // changing it too.
        std::ofstream(dir / "weaponry.dat")
            << "8\nNothing NO_WEAPON_WT 0 0 1 FALSE FALSE 0 NO_BLAST SUN_LIT\n"
               "Gun BULLET_WT 800 6 3 TRUE FALSE 2 TINY_BLAST SELF_LIT\n"
               "Nothing2 NO_WEAPON_WT 0 0 1 FALSE FALSE 0 NO_BLAST SUN_LIT\n"
               "Sub_shell SHELL_WT 300 8 4 TRUE TRUE 2 SMALL_BLAST SUN_LIT\n"
               "Sub_rocket HYDRA_WT 600 10 60 TRUE TRUE 2 ROCKET_BLAST SUN_LIT\n"
               "Laser_missile HELLFIRE_WT 420 60 200 TRUE TRUE 3 HELL_BLAST SUN_LIT\n"
               "Iron_bomb CHARGE_WT 0 80 60 TRUE TRUE 4 BOMB_BLAST SUN_LIT\n"
               "Air_missile GUIDED_WT 720 40 150 TRUE TRUE 3 LTSAM_BLAST SUN_LIT\n";
        // A body of three triangles: points 0 to 2 form one end at z = -1024, and each polygon
        // joins two of them to the tip, point 3, at z = 1024.
        shapekit::ShapeLevel level;
        level.range = 4000;
        level.points = {{-256, -256, -1024}, {256, -256, -1024}, {0, 256, -1024}, {0, 0, 1024}};
        level.polygons = {{0x20, {0, 1, 3}}, {0x20, {1, 2, 3}}, {0x20, {2, 0, 3}}};
        shapekit::ShapeModel body;
        body.levels.push_back(level);
        for (const char* name : {GUIDED_SHAPE, HELLFIRE_SHAPE}) std::ofstream(dir / name) << shapekit::write_fsd(body);
        block_alloc_setup();
        setup_symbols();
        setup_symbol_t();
        setup_trig_tables();
        fileio_setup();
        data_path = fileio_new_path((dir.string() + "/").c_str(), nullptr);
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
        graphics_state.near_distance = 500;
        graphics_state.far_distance = 10240000;
        frame_delta = 2;
        return true;
    }();
    return ready;
}

// What a flight changes and BM_GuidedFrame puts back: place, orientation and speed, as they stood
// after the launch.
struct Start {
    int32_t id;
    BaseData base;
    Matrix matrix;
    int32_t speed;
};

std::vector<Start> launch_missiles() {
    const int32_t air = new_object(target_class);
    *base_data(air) = BaseData{1500 * M, 400 * M, 4000 * M, nullptr, 0};
    const int32_t ground = new_object(target_class);
    *base_data(ground) = BaseData{-800 * M, 0, 3500 * M, nullptr, 0};
    std::vector<Start> out;
    for (int k = 0; k < MISSILES; ++k) {
        // Missiles stand 10 m apart at a height of 150 m, from x = -100 m for k = 0 to 90 m for k
        // = 19. Even k launches at the air target and odd k at the ground one, which gives ten of
        // each in turn.
        const int32_t at[3] = {(k - MISSILES / 2) * 10 * M, 150 * M, 0};
        const int32_t id = k % 2 == 0 ? launch_guided(0, at, &identity_matrix, 7, 2, air, 0)
                                      : launch_hellfire(0, 0, at, &identity_matrix, ground, LOCK_ON_TARGET);
        // hellfire_data gives null for a missile of the other kind, so the phase is set on the
        // laser-guided ones alone.
        if (HellfireData* h = hellfire_data(id)) h->phase = PHASE_LOFT;
        const WorldData& w = *world_data(id);
        // Copies are taken, not pointers, since the flight overwrites the live record. The speed
        // lives in the weapon's word array and is read here and restored later through the same
        // index.
        out.push_back({id, w.base, w.matrix, weapon_words(guided_data(id)->rocket.weapon)[WEAPON_SPEED_WORD]});
    }
    return out;
}

void BM_GuidedFrame(benchmark::State& state) {
    set_up();
    const std::vector<Start> missiles = launch_missiles();
    for (auto _ : state) {
        // The state is restored before the update, not after it, so that each update starts from
        // the launch position. The cost of these copies is part of the measured time.
        for (const Start& s : missiles) {
            GuidedData& g = *guided_data(s.id);
            WorldData& w = g.rocket.weapon.amobile.mobile.world;
            w.base = s.base;
            w.matrix = s.matrix;
            weapon_words(g.rocket.weapon)[WEAPON_SPEED_WORD] = s.speed;
            // Refilled every frame so that a long run cannot use up the motor.
            g.rocket.motor_time = 1000;
            benchmark::DoNotOptimize(send1(s.id, world_messages.update));
        }
        // The trail stand-in logs each call; keep the log from growing.
        placeholder_calls().clear();
    }
    state.counters["missiles"] = MISSILES;
    // Clears away the missiles and both targets; the library may call this function several times
    // with different iteration counts, and each call launches a new set.
    kill_all_objects();
}
BENCHMARK(BM_GuidedFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

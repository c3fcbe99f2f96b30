// The enemy air's per-frame costs over a hilly terrain window: one frame's
// target choice of 36 enemy helicopters between six listed targets 1 to
// 5 km off (each detection a scan through the threat model with a sight
// that tests range and the terrain's line of sight), and the shadow pass of
// 48 flying objects, six of them Vortaks with their rotor discs, in the
// projected mode (heights changing every frame, so every shadow is
// rescaled) and in the blob mode.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "bench/game_objects_stage.h"
#include "dunmoss/files/fileio.h"
#include "dunmoss/maths/sun.h"
#include "dunmoss/runtime/clock.h"
#include "dunmoss/runtime/symbols.h"
#include "dunmoss/scene/shape.h"
#include "dunmoss/world/objects.h"
#include "dunmoss/world/world.h"
#include "dunmoss/world/worldfile.h"
#include "sim/ai/eniheli.h"
#include "sim/ai/eniheli_local.h"
#include "sim/ai/threat.h"
#include "sim/common/game_setup.h"
#include "sim/common/geometry.h"
#include "sim/environment/time_of_day.h"
#include "sim/heli/shadow.h"
#include "sim/heli/vortak.h"
#include "sim/heli/vrtkwpns.h"
#include "sim/objects/a_mobile.h"
#include "sim/objects/common.h"
#include "sim/objects/emitters.h"
#include "sim/terrain/terrain.h"
#include "sim/weapons/guidance.h"
#include "sim/weapons/weapon.h"
#include "tools/shapetool/air_shapes.h"

namespace {

constexpr int32_t M = 1024;
constexpr int32_t CELL = 102400;
constexpr int32_t HERE = 100 * CELL;  // the middle of the terrain window
constexpr int HELICOPTERS = 36;
constexpr int TARGETS = 6;
constexpr int SHADOWED = 48;
constexpr int VORTAKS = 6;  // of the shadowed

struct ShadowHost {
    AMobileData amobile;
    ShadowWidgetData shadow;
};

struct Scene {
    int32_t threater = 0;
    int32_t sight = 0;
    std::vector<int32_t> helicopters;
    std::vector<EniheliData> records;
    std::vector<int32_t> shadowed;
};

// Hills 10 to 110 m high, about 5 km from crest to crest; the window keeps metres.
int16_t hills(int32_t x, int32_t z) {
    const double u = static_cast<double>(x) / (900.0 * M), v = static_cast<double>(z) / (1300.0 * M);
    return static_cast<int16_t>(60.0 + 50.0 * std::sin(u) * std::cos(v));
}

void hilly_window() {
    alloc_terrain_grid(terrain.window, WINDOW_SAMPLES, WINDOW_SAMPLES);
    terrain.gap = 100;
    terrain.spacing = CELL;
    terrain.origin_x = terrain.origin_z = 0;
    for (int i = 0; i < 4; ++i) terrain.ring_sizes[i] = 12;
    for (int z = 0; z < WINDOW_SAMPLES; ++z)
        for (int x = 0; x < WINDOW_SAMPLES; ++x) terrain.window.heights[x + z * WINDOW_SAMPLES] = hills(x * CELL, z * CELL);
}

int32_t mobile(ClassRecord* c, int32_t side, int32_t x, int32_t above, int32_t z) {
    const int32_t id = new_object(c);
    BaseData& at = *base_data(id);
    at.x = x, at.z = z, at.y = get_terrain_height(x, z) + above;
    WorldData& w = *world_data(id);
    w.matrix = identity_matrix;
    w.orientation = &w.matrix;
    if (CommonRecord* common = common_record(id)) common->side = side;
    attach_object(id);
    add_obj_to_block(id, get_block_index(x, z), side);
    return id;
}

// Vortak<slot> of the flight at (x, height above the ground, z), level.
int32_t vortak(int slot, int32_t x, int32_t above, int32_t z) {
    const int32_t id = new_object(class_vortak);
    const std::string name = "Vortak" + std::to_string(slot);
    base_data(id)->symbolic_name = getsym(name.c_str());
    getsym(name.c_str())->value = make_object_value(id);
    base_data(id)->x = x, base_data(id)->z = z;
    RecordBody body{};
    const char text[] = ":Type VORTAK 2 ";
    body.size = static_cast<int32_t>(sizeof text - 1);
    std::memcpy(body.text, text, sizeof text - 1);
    send2(id, getsym("fd_read"), reinterpret_cast<intptr_t>(&body));
    base_data(id)->y = get_terrain_height(x, z) + above;
    *world_data(id)->orientation = identity_matrix;
    return id;
}

// A share of the range from the random table's entry k.
int32_t share(int k, int64_t range) {
    return static_cast<int32_t>((random_table[static_cast<size_t>(k)] & 0xFFFF) * range / 65536);
}

Scene& scene() {
    static Scene made = [] {
        namespace fs = std::filesystem;
        const fs::path dir = fs::temp_directory_path() / "vortak_bench_enemy_air";
        bench::write_vortak_files(dir);
        for (const shapekit::DemoFile& f : airkit::air_shape_files())
            std::ofstream(dir / f.name, std::ios::binary) << f.bytes;
        bench::set_up_view();
        setup_symbols();
        setup_symbol_t();
        fileio_setup();
        bench::game_object_directory(dir);
        setup_objects();
        setup_world();
        build_random_table();
        init_a_world_class();
        init_a_mobile_class();
        mission_area = 1;
        init_Threat_class();
        setup_world_blocks(mission_area);
        init_object_sounds();
        init_weapon_classes();
        init_vortak_class();
        init_vrtkwpns_class();
        Scene s;
        s.threater = new_threater();
        attach_object(s.threater);  // where a Vortak finds it
        hilly_window();
        tod.daylight = 1;
        // A 6 km sight that tests range and line of sight.
        GuidanceSystem sight{};
        std::strcpy(sight.name, "benchsight");
        sight.range = 6000 * M;
        sight.night = 1;
        sight.technology = TECH_INFR;
        guidance_table.push_back(sight);
        s.sight = static_cast<int32_t>(guidance_table.size()) - 1;
        // The helicopters within 1 km of the middle, the targets 1 to 5 km off.
        for (int i = 0; i < HELICOPTERS; ++i) {
            s.helicopters.push_back(mobile(class_a_mobile, 1, HERE + share(3 * i, 1000 * M), 150 * M,
                                           HERE + share(3 * i + 1, 1000 * M)));
        }
        s.records.resize(HELICOPTERS);
        for (int t = 0; t < TARGETS; ++t) {
            const double bearing = t * 6.283 / TARGETS;
            const double reach = (1000.0 + 800.0 * t) * M;
            const int32_t id = mobile(class_a_mobile, 2, HERE + static_cast<int32_t>(reach * std::sin(bearing)),
                                      30 * M, HERE + static_cast<int32_t>(reach * std::cos(bearing)));
            add_eniheli_target(id, t == 0 ? 0 : 1);
        }
        ClassRecord* host = create_class(sizeof(ClassRecord), "BenchShadowHost",
                                         static_cast<int32_t>(sizeof(ShadowHost)), class_a_mobile);
        setup_shadwidg(host, static_cast<int32_t>(offsetof(ShadowHost, shadow)));
        // Six of them Vortaks, whose shadows add the turning rotor disc.
        for (int i = 0; i < SHADOWED; ++i) {
            const int32_t x = HERE + share(200 + 2 * i, 400 * M), z = HERE + share(201 + 2 * i, 400 * M);
            const int32_t above = 5 * M + share(300 + i, 60 * M);
            const int32_t id = i < VORTAKS ? vortak(i + 1, x, above, z) : mobile(host, 1, x, above, z);
            if (i >= VORTAKS) send3(id, getsym("new_shadow"), reinterpret_cast<intptr_t>("shad_bod.fsd"), 0);
            s.shadowed.push_back(id);
        }
        set_sun_direction(8192, 4096);  // 45 degrees up
        Matrix facing = identity_matrix;
        // The viewer among the shadowed objects, level with the first.
        move_viewer({HERE + 200 * M, base_data(s.shadowed[0])->y, HERE + 200 * M}, &facing);
        frame_ms = 20;
        frame_delta = 2;
        shadow_frame_count = 2;  // past the first two frames: shadows are rescaled
        return s;
    }();
    return made;
}

void BM_EniheliTargetChoice(benchmark::State& state) {
    Scene& s = scene();
    const Symbol* scan = getsym("can_scan_threat");
    for (auto _ : state)
        for (int i = 0; i < HELICOPTERS; ++i) {
            const int32_t id = s.helicopters[static_cast<size_t>(i)];
            eniheli_choose_target(s.records[static_cast<size_t>(i)], [&](int32_t object) {
                return static_cast<int32_t>(send5(s.threater, scan, id, object, s.sight, 1));
            });
        }
    int chosen = 0;
    for (const EniheliData& e : s.records) chosen += e.target != 0;
    state.counters["with_target"] = chosen;
    state.SetLabel("36 helicopters, 6 targets 1-5 km off");
}
BENCHMARK(BM_EniheliTargetChoice)->Unit(benchmark::kMicrosecond);

// Every shadow of the pass; the objects rise and sink 1 m in turn, so that
// the projected shadows grow, fade and are rescaled every frame.
void shadow_pass(benchmark::State& state, int32_t mode) {
    Scene& s = scene();
    const Symbol* update = getsym("update_objects_shadow");
    shadow_mode = mode;
    int32_t bob = M;
    for (auto _ : state) {
        bob = -bob;
        for (int32_t id : s.shadowed) {
            base_data(id)->y += bob;
            benchmark::DoNotOptimize(send1(id, update));
        }
    }
    int drawn = 0, discs = 0;
    for (int32_t id : s.shadowed) {
        const ShadowWidgetData& w = *shadow_data(id);
        drawn += (mode == SHADOW_BLOB ? w.blob_instance : w.main_instance) != nullptr;
        discs += w.rotor_instance != nullptr;
    }
    state.counters["shadows"] = drawn;
    state.counters["discs"] = discs;
    shadow_mode = SHADOW_NONE;
    state.SetLabel("48 objects, 6 of them Vortaks");
}

void BM_ShadowsProjected(benchmark::State& state) { shadow_pass(state, SHADOW_PROJECTED); }
BENCHMARK(BM_ShadowsProjected)->Unit(benchmark::kMicrosecond);

void BM_ShadowsBlob(benchmark::State& state) { shadow_pass(state, SHADOW_BLOB); }
BENCHMARK(BM_ShadowsBlob)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

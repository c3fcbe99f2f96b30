// The co-pilot/gunner's scan: the threat model's query of the blocks within
// 3.5 km, the sight test of each unit found and the ranking into the ten
// records, with 50, 200 and 1,000 enemy units spread around a wingman.
#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "bench/bench_support.h"
#include "dunmoss/files/fileio.h"
#include "dunmoss/runtime/clock.h"
#include "dunmoss/runtime/symbols.h"
#include "dunmoss/scene/shape.h"
#include "dunmoss/world/objects.h"
#include "dunmoss/world/world.h"
#include "sim/ai/ai_placeholder.h"
#include "sim/ai/threat.h"
#include "sim/common/game_setup.h"
#include "sim/common/geometry.h"
#include "sim/heli/gunner.h"
#include "sim/heli/vortak.h"
#include "sim/objects/a_mobile.h"
#include "sim/weapons/guidance.h"
#include "tools/shapetool/shape_model.h"

namespace {

constexpr int32_t M = 1024;
constexpr int32_t HERE = 20000 * M;

// This and the next function ignore their arguments: whatever is asked about, get_wpn answers 1
// and get_wpn_suitability answers 3, so the weapon answers do not vary from unit to unit.
intptr_t answer_rockets(int32_t, intptr_t, intptr_t, intptr_t, intptr_t) { return 1; }
intptr_t answer_three(int32_t, intptr_t, intptr_t, intptr_t, intptr_t) { return 3; }

struct Scene {
    ClassRecord* unit = nullptr;
    int32_t heli = 0;
    int32_t gunner = 0;
};

// The static is built on the first call and shared by reference after that, so all three unit
// counts use the same helicopter and gunner.
Scene& scene() {
    static Scene made = [] {
        namespace fs = std::filesystem;
        const fs::path dir = fs::temp_directory_path() / "vortak_bench_gunner";
        fs::create_directories(dir);
        std::ofstream(dir / "obj_list.dat") << "\"OBJECT_LIST\" 0\n";
        std::ofstream(dir / "grthreat.dat") << "\"GR_THREAT_LIST\" 0\n";
        std::ofstream(dir / "easyheli.dat") << "MAX_G 3.5\nMAX_SPEED 160\nDRAFT_SPEED 3000\n";
        // The helicopter's part shapes: one triangle under every name.
        shapekit::ShapeModel triangle;
        triangle.levels.emplace_back();
        triangle.levels.back().range = 100;
        triangle.levels.back().points = {{0, 0, 0}, {100, 0, 0}, {0, 100, 0}};
        triangle.levels.back().polygons = {{0x20, {0, 1, 2}}};
        // Each row names up to three shapes; null names are skipped, and a name met twice is just
        // written again with the same triangle.
        for (const VortakPartRow& row : vortak_part_rows)
            for (const char* name : {row.normal, row.spinning, row.alternative})
                if (name != nullptr) std::ofstream(dir / name) << shapekit::write_fsd(triangle);
        bench::set_up_view();
        setup_symbols();
        setup_symbol_t();
        fileio_setup();
        data_path = fileio_new_path((dir.string() + "/").c_str(), nullptr);
        fileio_lookup_mode = 4;
        set_shape_dir(fileio_new_path((dir.string() + "/").c_str(), nullptr));
        setup_objects();
        setup_world();
        build_random_table();
        init_a_world_class();
        init_a_mobile_class();
        init_vortak_class();
        init_gunner_class();
        mission_area = 1;
        init_Threat_class();
        setup_world_blocks(mission_area);
        new_threater();
        GuidanceSystem sight{};
        std::strcpy(sight.name, "vkcpg");
        sight.range = GUNNER_SCAN_RANGE;
        sight.technology = TECH_OPTICAL;
        sight.night = 1;
        guidance_table.push_back(sight);
        placeholder_unit_range = 1500 * M;

        Scene s;
        s.unit = derive_class(class_a_world, "BenchUnit");
        declare_method(s.unit, "is_grall", 1, answer_true);
        ClassRecord* weapons = derive_class(class_a_world, "BenchWeapons");
        declare_method(weapons, "get_wpn", 2, answer_rockets);
        declare_method(weapons, "get_wpn_suitability", 2, answer_three);
        s.heli = new_object(class_vortak);
        BaseData* at = base_data(s.heli);
        at->x = HERE, at->y = 100 * M, at->z = HERE;
        // The name is tied both ways: the symbol's value leads to the object, and the object's
        // record leads to the symbol.
        getsym("Vortak2")->value = make_object_value(s.heli);
        at->symbolic_name = getsym("Vortak2");
        const int32_t system = new_object(weapons);
        vortak_data(s.heli)->weapon_system = system;
        s.gunner = new_gunner(s.heli, system);
        return s;
    }();
    return made;
}

// n units within 3.5 km of the helicopter, on a spiral, of rising
// importance and threat.
void place_units(const Scene& s, int n) {
    // Units stay between calls and only the shortfall is added: 50, then 150, then 800. A smaller
    // count after a larger one would scan the larger set, so the Arg values have to rise.
    static int placed = 0;
    for (; placed < n; ++placed) {
        const int32_t id = new_object(s.unit);
        const int32_t angle = placed * 2731;
        // The division comes before the product with placed: the step is 3379, so unit 999 lies at
        // 3,478,021 units, about 3397 m, inside the 3.5 km scan. Multiplied out first, 999 * 3300
        // * 1024 would overflow 32 bits.
        const int32_t r = 100 * M + placed * (3300 * M / 1000);
        BaseData* b = base_data(id);
        // The sine is scaled by 4096, and its product with r can pass 14,000,000,000, so it needs
        // 64 bits until it is divided down.
        b->x = HERE + static_cast<int32_t>(int64_t{r} * sin_angle(angle) / 4096);
        b->z = HERE + static_cast<int32_t>(int64_t{r} * cos_angle(angle) / 4096);
        b->y = 0;
        CommonRecord* c = common_record(id);
        c->side = 1;
        // Each value repeats with its own period, which mixes the ranking: unit 75 gets type 65,
        // importance 15, short threat 35 and long threat 15.
        c->type = 40 + placed % 50;
        c->importance = placed % 60;
        c->short_threat = placed % 40;
        c->long_threat = placed % 20;
        attach_object(id);
        add_obj_to_block(id, get_block_index(b->x, b->z), 1);
    }
}

void BM_GunnerScan(benchmark::State& state) {
    Scene& s = scene();
    const auto n = static_cast<int>(state.range(0));
    place_units(s, n);
    frame_delta = 2;
    static Symbol* special_update = getsym("special_update");
    for (auto _ : state) {
        // Zeroed before each send so that no pass inherits the time left by the scan before it.
        gunner_data(s.gunner)->scan_time = 0;
        send1(s.gunner, special_update);
        benchmark::DoNotOptimize(gunner_data(s.gunner)->target_count);
    }
    // Read once after the loop, so both counters describe the last scan.
    state.counters["found"] = list_count(gunner_data(s.gunner)->candidates);
    state.counters["ranked"] = gunner_data(s.gunner)->target_count;
}
BENCHMARK(BM_GunnerScan)->Arg(50)->Arg(200)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

// The ground vehicles' planner: one plan (map centred, goal texel found,
// first texel, path filled) on open ground, among 500 buildings, and at its
// worst: a goal inside a block of buildings too wide for the spiral round
// it, so that every one of its 2,352 texels asks the threat model.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "dunmoss/files/fileio.h"
#include "dunmoss/runtime/symbols.h"
#include "dunmoss/world/objects.h"
#include "dunmoss/world/world.h"
#include "sim/ai/gnav.h"
#include "sim/ai/threat.h"
#include "sim/common/game_setup.h"
#include "sim/common/geometry.h"
#include "sim/objects/a_mobile.h"
#include "sim/objects/common.h"

namespace {

constexpr int32_t M = 1024;
constexpr int32_t HERE = 20000 * M;
constexpr int32_t TEXEL = TMAP_TEXEL_SIZE;

struct Scene {
    ClassRecord* building = nullptr;
};

Scene& scene() {
    static Scene made = [] {
        namespace fs = std::filesystem;
        const fs::path dir = fs::temp_directory_path() / "vortak_bench_gnav";
        fs::create_directories(dir);
        std::ofstream(dir / "obj_list.dat") << "\"OBJECT_LIST\" 0\n";
        std::ofstream(dir / "grthreat.dat") << "\"GR_THREAT_LIST\" 0\n";
        setup_symbols();
        setup_symbol_t();
        fileio_setup();
        data_path = fileio_new_path((dir.string() + "/").c_str(), nullptr);
        setup_objects();
        setup_world();
        build_random_table();
        init_a_world_class();
        init_a_mobile_class();
        mission_area = 1;
        init_Threat_class();
        setup_world_blocks(mission_area);
        new_threater();
        Scene s;
        s.building = derive_class(class_a_world, "BenchBuilding");
        return s;
    }();
    return made;
}

int32_t place_building(const Scene& s, int32_t x, int32_t z, int32_t half_width) {
    const int32_t id = new_object(s.building);
    BaseData* b = base_data(id);
    b->x = x, b->y = 0, b->z = z;
    world_data(id)->half_width = half_width;
    common_record(id)->side = 0;
    attach_object(id);
    add_obj_to_block(id, get_block_index(x, z), 0);
    return id;
}

void remove_buildings(std::vector<int32_t>& ids) {
    for (int32_t id : ids) {
        const BaseData* b = base_data(id);
        remove_obj_from_block(id, get_block_index(b->x, b->z), 0);
        delete_object(id);
    }
    ids.clear();
}

// A plan of 100 m straight ahead from a fresh map.
void plan_ahead(benchmark::State& state) {
    Tmap map{};
    int32_t answer = 0;
    for (auto _ : state) {
        init_tmap(&map, TEXEL);
        answer = shift_tmapqueue(&map, HERE, 0, HERE, HERE, 0, HERE + 100 * M);
        benchmark::DoNotOptimize(answer);
    }
    state.counters["answer"] = answer;
    state.counters["path"] = tmap_queue_count(&map);
}

void BM_PlanOpenGround(benchmark::State& state) {
    scene();
    plan_ahead(state);
}
BENCHMARK(BM_PlanOpenGround)->Unit(benchmark::kMicrosecond);

// 500 small buildings on a 20 m grid round the vehicle, none on its texel.
void BM_PlanAmong500Buildings(benchmark::State& state) {
    const Scene& s = scene();
    std::vector<int32_t> ids;
    for (int32_t i = 0; ids.size() < 500; ++i) {
        const int32_t gx = i % 23 - 11, gz = i / 23 - 11;
        if (gx == 0 && gz == 0) continue;
        ids.push_back(place_building(s, HERE + gx * 20 * M + 7 * M, HERE + gz * 20 * M + 7 * M, 4 * M));
    }
    plan_ahead(state);
    remove_buildings(ids);
}
BENCHMARK(BM_PlanAmong500Buildings)->Unit(benchmark::kMicrosecond);

// The goal inside a block of 500 buildings 25 m apart, each 30 m wide: the
// spiral of 48 legs round the goal finds no free texel.
void BM_PlanWalledInGoal(benchmark::State& state) {
    const Scene& s = scene();
    const int32_t goal = HERE + 400 * M;
    std::vector<int32_t> ids;
    for (int32_t i = 0; i < 500; ++i)
        ids.push_back(place_building(s, goal + (i % 23 - 11) * 25 * M, goal + (i / 23 - 11) * 25 * M, 15 * M));
    Tmap map{};
    int32_t answer = -1;
    for (auto _ : state) {
        init_tmap(&map, TEXEL);
        answer = shift_tmapqueue(&map, HERE, 0, HERE, goal, 0, goal);
        benchmark::DoNotOptimize(answer);
    }
    state.counters["answer"] = answer;
    remove_buildings(ids);
}
BENCHMARK(BM_PlanWalledInGoal)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

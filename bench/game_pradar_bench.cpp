// The radar warning display's update with 100 switched-on radars around the
// helicopter, 90 of them within its 5000 m: every contact found, asked its
// guidance, placed and classified, then the purge pass (aim under 50 us).
#include <benchmark/benchmark.h>

#include <filesystem>

#include "bench/game_objects_stage.h"
#include "dunmoss/maths/matrix.h"
#include "dunmoss/runtime/clock.h"
#include "sim/heli/overlays.h"
#include "sim/heli/pradar.h"

namespace {

// Times update_pradar alone, with the scene kept out of the measured loop. That scene is built
// once and kept: an owner with a tilted orientation, radars of a class derived from A_world that
// answer guidance_activity with a fixed stub, and the record init_pradar sets up. One update runs
// before timing starts, so the loop measures contacts already made.
constexpr int32_t M = 1024;
constexpr int EMITTERS = 100;

// Results go out through the two addresses passed as message arguments. An even id gives state 1,
// an odd id 2.
intptr_t answer_guidance(int32_t id, intptr_t target, intptr_t state, intptr_t, intptr_t) {
    *reinterpret_cast<int32_t*>(target) = 0;
    *reinterpret_cast<int32_t*>(state) = 1 + (id & 1);  // half of them locked
    return 1;
}

struct Scene {
    int32_t owner = 0;
    List* emitters = nullptr;
    PradarRecord record{};
};

Scene& scene() {
    static Scene s = [] {
        bench::game_object_directory(std::filesystem::temp_directory_path() / "vortak_bench_pradar");
        bench::set_up_game_objects();
        ClassRecord* radar = derive_class(class_a_world, "Radarunit");
        declare_method(radar, "guidance_activity", 4, answer_guidance);
        Scene made;
        made.owner = new_object(class_a_mobile);
        Matrix& m = world_data(made.owner)->matrix;
        matrix_set_angles(&m, Angles{300, 5000, -200});
        world_data(made.owner)->orientation = &m;
        made.emitters = list_new();
        static constexpr int32_t types[] = {66, 67, 68, 69, 70, 77, 78, 64, 12, 90};
        for (int i = 0; i < EMITTERS; ++i) {
            const int32_t id = new_object(radar);
            BaseData* b = base_data(id);
            // For i = 98 this is 100 + 45 * 98 = 4510 m. With x at half and z at three quarters of
            // it, the ground range is about 0.9 of that, 4066 m; the 8000 m ones lie at 7211 m.
            // The two low bits of i pick the quadrant.
            const int32_t distance = (i % 10 == 9 ? 8000 : 100 + 45 * i) * M;  // every tenth out of range
            b->x = distance * ((i & 1) != 0 ? 1 : -1) / 2;
            b->z = distance * ((i & 2) != 0 ? 1 : -1) * 3 / 4;
            b->y = (i % 7) * 50 * M;
            aworld_data(id)->common.type = types[i % 10];
            object_strength(*world_data(id)) = 100;
            list_append(id, made.emitters);
        }
        cockpit_layout_index = 4;
        game_time = 1;
        init_pradar(&made.record, made.owner, 99, 99, 99, PRADAR_RANGE);
        return made;
    }();
    return s;
}

void BM_UpdatePradar100Emitters(benchmark::State& state) {
    Scene& s = scene();
    update_pradar(&s.record, s.emitters);  // the contacts made
    int32_t in_range = 0;
    for (auto _ : state) {
        // The clock moves on first, so no two timed updates see the same time.
        game_time += 8;
        in_range = update_pradar(&s.record, s.emitters);
        benchmark::DoNotOptimize(in_range);
    }
    state.counters["contacts"] = list_count(s.record.contacts);
}
BENCHMARK(BM_UpdatePradar100Emitters)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

// A salvo of rockets' smoke trails, frame by frame at 640 x 480 through the
// software renderer on the platform double's display: each rocket lays its
// trail puffs for the frame's travel, the trail object updates every puff
// (drift, roll, life) and draws them, then the view is drawn. Argument 0:
// the rockets in the salvo (0: the same frame without them).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "bench/game_objects_stage.h"
#include "dunmoss/files/fileio.h"
#include "dunmoss/runtime/clock.h"
#include "dunmoss/runtime/symbols.h"
#include "dunmoss/scene/shape.h"
#include "dunmoss/world/objects.h"
#include "dunmoss/world/world.h"
#include "sim/common/game_setup.h"
#include "sim/common/geometry.h"
#include "sim/objects/a_mobile.h"
#include "sim/weapons/rocket.h"
#include "sim/weapons/sm_trail.h"
#include "tools/shapetool/shape_model.h"

namespace {

constexpr int32_t M = 1024;
constexpr int32_t ROCKET_STEP = 5 * M;  // a rocket's travel in a 10 ms frame (500 m/s)

FilePath* shape_directory() {
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "vortak_bench_trails";
    std::filesystem::create_directories(dir);
    shapekit::ShapeLevel level;
    level.range = 8000;
    level.points = {{-1024, -1024, 0}, {1024, -1024, 0}, {1024, 1024, 0}, {-1024, 1024, 0}};
    level.polygons = {{0x20, {0, 1, 2, 3}}};
    shapekit::ShapeModel quad;
    quad.levels.push_back(level);
    for (const char* name : {"trail.fsd", "trail2.fsd", "trail3.fsd", "trail4.fsd"})
        std::ofstream(dir / name) << shapekit::write_fsd(quad);
    return bench::game_object_directory(dir);
}

void set_up_engine() {
    static const bool done = [] {
        bench::set_up_game_objects();
        init_Sm_trail_class();
        return true;
    }();
    (void)done;
}

void BM_salvo_trails_frame(benchmark::State& state) {
    const bench::Screen screen(640, 480);
    fileio_setup();
    if (!bench::have_display(state, screen.ready())) return;
    FilePath* shapes = shape_directory();
    set_up_engine();
    const int rockets = static_cast<int>(state.range(0));
    frame_delta = 1;
    frame_ms = 10;
    // The salvo fans out ahead of the viewer, 2 m apart, from 20 m out.
    std::vector<std::array<int32_t, 3>> at(static_cast<size_t>(rockets)), last(static_cast<size_t>(rockets));
    for (int k = 0; k < rockets; ++k) at[static_cast<size_t>(k)] = last[static_cast<size_t>(k)] = {(k - rockets / 2) * 2 * M, 0, 20 * M};
    Matrix view = identity_matrix;
    move_viewer({0, 2 * M, 0}, &view);
    const sColour sky = {235, 200, 160, 255};
    const int32_t width = rocket_trail_width(100, 3, 1);
    int frame = 0;
    for (auto _ : state) {
        // A rocket flies for two seconds, then the salvo starts again.
        if (++frame % 200 == 0)
            for (int k = 0; k < rockets; ++k) at[static_cast<size_t>(k)][2] = last[static_cast<size_t>(k)][2] = 20 * M;
        for (int k = 0; k < rockets; ++k) {
            at[static_cast<size_t>(k)][2] += ROCKET_STEP;
            spawn_trail_puffs(at[static_cast<size_t>(k)].data(), last[static_cast<size_t>(k)].data(), width);
        }
        update_world_objects();
        flush_world_lists();
        draw_world_objects();
        set_view_background(1, &sky);
        draw_view(nullptr, nullptr);
        show_frame();
    }
    state.counters["puffs"] = static_cast<double>(trail_puffs().size());
    state.SetItemsProcessed(state.iterations());
    kill_all_objects();
    flush_world_lists();
    clear_view();
    release_shapes();
    fileio_free_path(shapes);
}
BENCHMARK(BM_salvo_trails_frame)->Arg(0)->Arg(8)->Arg(19)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    block_alloc_setup();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

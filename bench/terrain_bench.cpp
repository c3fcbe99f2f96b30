// Terrain figures: height queries (on the grid, on a shown ground shape, at
// level B), both lines of sight over 5 km, the
// ground update idle / after a level-A crossing / after an all-levels
// rebuild, paging (one crossing, a jump) and a flight at 100 m/s, 300 m up,
// 100 frames a second over 40 km of a 6 x 6 tile set (mean and worst frame).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <filesystem>

#include "dunmoss/files/fileio.h"
#include "dunmoss/maths/trig.h"
#include "dunmoss/runtime/alloc.h"
#include "dunmoss/runtime/symbols.h"
#include "dunmoss/scene/horizon.h"
#include "dunmoss/scene/shape.h"
#include "dunmoss/scene/view_draw.h"
#include "sim/terrain/ground_mesh.h"
#include "sim/terrain/ground_shapes.h"
#include "sim/terrain/terrain.h"
#include "tools/shapetool/shape_model.h"
#include "tools/terrainmake/tile_write.h"

namespace {

constexpr int32_t S = 102400;

// The 6 x 6 demo set in a temporary directory, the terrain set up over it.
struct World {
    std::filesystem::path dir;
    World() {
        dir = std::filesystem::temp_directory_path() / "vortak_terrain_bench";
        std::filesystem::create_directories(dir);
        terrain_files::DemoTerrain demo(2024);
        for (int tz = 0; tz < 6; ++tz)
            for (int tx = 0; tx < 6; ++tx) demo.write_tile(dir, tx, tz);
        // The demo ground shapes with plain faces: the bench draws nothing,
        // so it needs no texture images.
        for (int k = 1; k <= 2; ++k) {
            shapekit::ShapeModel m = terrain_files::ground_shape(k);
            for (shapekit::ShapeLevel& level : m.levels)
                for (shapekit::ShapePoly& p : level.polygons) p.colour &= 0xFF;
            terrain_files::write(dir / ("gs_00" + std::to_string(k) + ".fsd"), shapekit::write_fsd(m));
        }
        setup_symbols();
        setup_symbol_t();
        setup_trig_tables();
        block_alloc_setup();
        fileio_setup();
        set_terrain_path(fileio_new_path(dir.c_str(), nullptr));
        set_shape_dir(fileio_new_path(dir.c_str(), nullptr));
        init_view();
        set_view_range(12000 * 1024);
        setup_terrain();
        set_ground_enabled(1);
        set_terrain_levels(12, 12, 12, 12, 1);
    }
    ~World() {
        std::error_code e;
        std::filesystem::remove_all(dir, e);
    }
};

World& world() {
    static World w;
    return w;
}

// The flight frame places the 3D view's viewer before the ground update, so
// the new ground polygons are sorted into the view around it.
int update_viewer(const Vector& v) {
    Matrix m = identity_matrix;
    move_viewer(v, &m);
    return update_ground(v);
}

void place(int32_t x, int32_t z) {
    terrain.viewer_x = x;
    terrain.viewer_z = z;
    page_terrain_tiles();
}

void BM_HeightGrid(benchmark::State& state) {
    world();
    place(300 * S, 300 * S);
    int32_t x = 250 * S;
    for (auto _ : state) {
        benchmark::DoNotOptimize(get_terrain_height(x, 300 * S + 777));
        x += 12345;
        if (x > 350 * S) x = 250 * S;
    }
}
BENCHMARK(BM_HeightGrid);

// Heights over a cell whose ground shape is shown (a ray on the shape).
void BM_HeightNearShape(benchmark::State& state) {
    world();
    place(300 * S, 130 * S);  // the river runs near z = 128 samples
    // A cell whose shape replaces the ground, away from the window's edges.
    int32_t ci = 0, cj = 0;
    for (int32_t j = terrain.origin_z + 64; j < terrain.origin_z + 192 && ci == 0; ++j)
        for (int32_t i = terrain.origin_x + 64; i < terrain.origin_x + 192 && ci == 0; ++i)
            if (RepTile* t = in_window(i, j) ? window_cell(i, j) : nullptr;
                t != nullptr && !(t->flags & (REP_ON_TOP | REP_NEVER | REP_SEPARATE))) {
                ci = i;
                cj = j;
            }
    if (ci == 0) {
        state.SkipWithError("no ground shape cell");
        return;
    }
    const Vector viewer{ci * S + S / 2, get_terrain_height(ci * S, cj * S) + 100 * 1024, cj * S + S / 2};
    update_viewer(viewer);
    update_viewer(viewer);
    if (window_cell(ci, cj)->instance == nullptr) {
        state.SkipWithError("the ground shape is not shown");
        return;
    }
    int32_t dx = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(get_terrain_height(ci * S + 1000 + dx, cj * S + S / 3));
        dx = (dx + 7919) % (S - 2000);
    }
}
BENCHMARK(BM_HeightNearShape);

void BM_HeightLevel1(benchmark::State& state) {
    world();
    place(300 * S, 300 * S);
    int32_t x = 250 * S;
    for (auto _ : state) {
        benchmark::DoNotOptimize(terrain_height_at_level(x, 300 * S + 777, 0, nullptr, 1));
        x += 12345;
        if (x > 350 * S) x = 250 * S;
    }
}
BENCHMARK(BM_HeightLevel1);

void BM_LineOfSight5km(benchmark::State& state) {
    world();
    place(300 * S, 300 * S);
    const bool coarse = state.range(0) != 0;
    TerrainPoint a{260 * S, 600 * 1024, 270 * S}, b{260 * S + 5000 * 1024, 650 * 1024, 270 * S + 300 * 1024};
    for (auto _ : state)
        benchmark::DoNotOptimize(coarse ? terrain_line_of_sight_coarse(a, b) : terrain_line_of_sight(a, b));
}
BENCHMARK(BM_LineOfSight5km)->Arg(0)->Arg(1);

void BM_UpdateGroundIdle(benchmark::State& state) {
    world();
    Vector v{300 * S + 10, 300 * 1024 + 400 * 1024, 300 * S + 10};
    update_viewer(v);
    update_viewer(v);
    for (auto _ : state) benchmark::DoNotOptimize(update_ground(v));
}
BENCHMARK(BM_UpdateGroundIdle);

void BM_UpdateGroundCrossing(benchmark::State& state) {
    world();
    const bool all = state.range(0) != 0;
    int32_t x = 300 * S + 10;
    for (auto _ : state) {
        if (all) set_terrain_levels(12, 12, 12, 12, 1);
        x += all ? 0 : S;
        if (x > 330 * S) x = 300 * S + 10;
        benchmark::DoNotOptimize(update_viewer({x, 700 * 1024, 300 * S + 10}));
    }
}
BENCHMARK(BM_UpdateGroundCrossing)->Arg(0)->Arg(1);

void BM_Paging(benchmark::State& state) {
    world();
    const bool jump = state.range(0) != 0;
    const int32_t T = terrain.tile_size_x;
    int k = 0;
    for (auto _ : state) {
        // One crossing: back and forth over the half-tile line; a jump: two tiles.
        place(jump ? (k & 1 ? 2 * T : 4 * T) : (k & 1 ? 2 * T + T / 2 : 2 * T + T / 2 - S), 2 * T);
        ++k;
    }
}
BENCHMARK(BM_Paging)->Arg(0)->Arg(1);

void BM_Flight100ms(benchmark::State& state) {
    world();
    // Per-frame times are the thread's CPU time, so that another process
    // taking the core does not count as a slow frame.
    auto cpu_us = [] {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return t.tv_sec * 1e6 + t.tv_nsec / 1e3;
    };
    for (auto _ : state) {
        double worst = 0, total = 0;
        int frames = 0;
        // 40 km at 100 m/s is 400 s, 40000 frames of 1 m; diagonally over the
        // set. Frame 0 is the arrival (the first window, the shape files
        // read) and is not timed.
        for (int32_t f = 0; f <= 40000; ++f) {
            int32_t d = f * 1024;
            Vector v{50 * S + d * 7 / 10, 0, 60 * S + d * 7 / 10};
            int32_t g = get_terrain_height(v.x, v.z);
            v.y = (g == NO_HEIGHT ? 0 : g) + 300 * 1024;
            Matrix m = identity_matrix;
            move_viewer(v, &m);
            const double t0 = cpu_us();
            update_ground(v);
            const double us = cpu_us() - t0;
            if (f == 0) continue;
            worst = std::max(worst, us);
            total += us;
            ++frames;
        }
        state.counters["mean_us"] = total / frames;
        state.counters["worst_us"] = worst;
    }
}
BENCHMARK(BM_Flight100ms)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

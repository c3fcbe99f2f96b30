// Ground texture and sky figures over a demo set made here (the 2 x 2 tile
// terrain, six textures of 64 with page A as four tiles, the sky files):
// the ground texture set-up in the split mode, an all-levels ground rebuild
// with textures, a whole textured frame (horizon, sun, moon, ground) through
// the software renderer at 640 x 480 and 1024 x 768, and the mono horizon
// alone at both sizes. Run with SDL_VIDEODRIVER=dummy.
#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <vector>

#include "bench/demo_scene.h"
#include "dunmoss/files/fileio.h"
#include "dunmoss/maths/matrix.h"
#include "dunmoss/render_soft/soft_driver.h"
#include "dunmoss/runtime/symbols.h"
#include "dunmoss/scene/horizon.h"
#include "dunmoss/scene/projection.h"
#include "dunmoss/scene/shape.h"
#include "dunmoss/scene/sky.h"
#include "dunmoss/scene/view_draw.h"
#include "sim/environment/horizon.h"
#include "sim/environment/moon.h"
#include "sim/environment/sky_data.h"
#include "sim/environment/time_of_day.h"
#include "sim/common/game_setup.h"
#include "sim/common/geometry.h"
#include "sim/terrain/ground_textures.h"
#include "tests/support/soft_screen.h"
#include "tools/imagekit/sur_write.h"
#include "tools/skymake/sky_text.h"
#include "tools/terrainmake/ground_pages.h"
#include "tools/terrainmake/tile_write.h"

namespace {

constexpr int32_t S = 102400;
constexpr int32_t NOON = demo_scene::NOON;

// The demo set on disk and a window with the software renderer over it.
struct Scene {
    std::filesystem::path dir = std::filesystem::temp_directory_path() / "vortak_environment_bench";
    FilePath* path = demo_scene::write_files(dir);
    demo_scene::Screen screen;

    ~Scene() {
        std::error_code e;
        std::filesystem::remove_all(dir, e);
    }
    // The renderer at the size, the terrain, ground textures and sky set up.
    void open(int w, int h) {
        if (screen.open(path, w, h)) setup_ground_textures(viewer);
    }
    Vector viewer{100 * S, 500 * 1024, 100 * S};
};

Scene& scene() {
    static Scene s;
    return s;
}

void BM_SetupGroundTexturesSplit(benchmark::State& state) {
    scene().open(640, 480);
    for (auto _ : state) setup_ground_textures(scene().viewer);
}
BENCHMARK(BM_SetupGroundTexturesSplit)->Unit(benchmark::kMillisecond);

void BM_GroundRebuildTextured(benchmark::State& state) {
    scene().open(640, 480);
    for (auto _ : state) {
        set_terrain_levels(12, 12, 12, 12, 1);
        benchmark::DoNotOptimize(update_ground(scene().viewer));
    }
}
BENCHMARK(BM_GroundRebuildTextured)->Unit(benchmark::kMicrosecond);

void look(const Vector& viewer, int32_t heading) {
    Matrix m = identity_matrix;
    matrix_from_angles(&m, {-0x0300, heading, 0});
    move_viewer(viewer, &m);
}

void BM_TexturedFrame(benchmark::State& state) {
    scene().open(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    const Vector v = scene().viewer;
    int32_t heading = 0;
    for (auto _ : state) {
        look(v, heading += 64);
        update_sky_time_of_day(NOON, 0);
        draw_horizon();
        update_sun(v);
        update_moon(v);
        update_ground(v);
        draw_view(draw_horizon_band, nullptr);
        show_frame();
    }
}
BENCHMARK(BM_TexturedFrame)->Args({640, 480})->Args({1024, 768})->Unit(benchmark::kMillisecond);

// The mono horizon painted into rows of a 16-bit picture, slightly rolled.
void BM_MonoHorizon(benchmark::State& state) {
    const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
    static std::vector<uint32_t> table(256);
    for (uint32_t i = 0; i < 256; ++i) table[i] = i * 0x00010001u;
    uint32_t* const kept = horizon_state.colour_table;
    horizon_state.colour_table = table.data();
    horizon_state.flags = 0;
    set_view_centre(w / 2, h / 2);
    set_view_zoom(1.0f);
    Matrix m = identity_matrix;
    matrix_from_angles(&m, {500, 0, 2000});
    view_state.viewer_matrix = m;
    std::vector<uint16_t> pixels(static_cast<size_t>(w) * h);
    const MonoTarget target{reinterpret_cast<uint8_t*>(pixels.data()), w * 2, 16, 0, w - 1, 0, h - 1};
    for (auto _ : state) {
        paint_mono_rows(target);
        benchmark::DoNotOptimize(pixels.data());
    }
    horizon_state.colour_table = kept;
}
BENCHMARK(BM_MonoHorizon)->Args({640, 480})->Args({1024, 768})->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

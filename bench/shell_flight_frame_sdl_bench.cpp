// One whole flight frame (the game frame hook in flight, the page flip
// included) through the software renderer on SDL's dummy display, over a
// demo set made here (the 2 x 2 tile terrain with textured ground, the sky,
// sun and moon), the viewer a player A_mobile flying level at 100 m/s,
// 150 m up, turning slowly. Reports the mean, the worst frame, the ground's
// crossings, builds and displays a frame, and a breakdown of one frame by
// stage. Run with SDL_VIDEODRIVER=dummy.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>

#include "bench/demo_scene.h"
#include "dunmoss/maths/matrix.h"
#include "dunmoss/runtime/clock.h"
#include "dunmoss/world/objects.h"
#include "dunmoss/world/world.h"
#include "sim/controls/controls.h"
#include "sim/environment/horizon.h"
#include "sim/objects/a_mobile.h"
#include "sim/scenery/cluster.h"
#include "sim/scenery/repeat.h"
#include "sim/shell/game_modes.h"
#include "sim/terrain/ground_mesh.h"
#include "sim/terrain/ground_textures.h"

namespace {

constexpr int32_t S = 102400;  // 100 m
constexpr int32_t FRAME_CS = 2;                       // simulated time of a frame
constexpr int32_t STEP = 100 * 1024 * FRAME_CS / 100;  // 100 m/s

struct Flight {
    std::filesystem::path dir = std::filesystem::temp_directory_path() / "vortak_flight_frame_bench";
    FilePath* path = nullptr;
    demo_scene::Screen screen;
    int32_t player = 0;
    int32_t heading = 0;

    Flight() {
        path = demo_scene::write_files(dir);
        terrain_files::write(dir / "obj_list.dat", "\"OBJECT_LIST\" 0\n");
        terrain_files::write(dir / "grthreat.dat", "\"GR_THREAT_LIST\" 0\n");
        data_path = path;
        setup_objects();
        setup_world();
        init_a_mobile_class();
        setup_repeat_blocks(4);  // the frame hands out repeated scenery: none placed here
        setup_cluster();
        player = new_object(class_a_mobile);
        getsym("Vortak1")->value = make_object_value(player);
        set_viewer_object(player);
        set_terrain_startup_options();  // as the game's start-up
    }
    ~Flight() {
        std::error_code e;
        std::filesystem::remove_all(dir, e);
    }
    void open(int w, int h) {
        if (!screen.open(path, w, h)) return;
        WorldData* w0 = world_data(player);
        w0->base = BaseData{100 * S, 150 * 1024, 100 * S, w0->base.symbolic_name, w0->base.flags};
        setup_ground_textures(Vector{w0->base.x, w0->base.y, w0->base.z});
        free_repeat_blocks();
        setup_repeat_blocks(4);  // the frame hands out repeated scenery
        setup_cluster();
        game_update = GAME_MODE_FLIGHT;
        first_flight_frame = 1;
        mission_started = 1;
    }
    // The player flies on, turning a little each frame, looking slightly down.
    void fly() {
        WorldData* w = world_data(player);
        heading += 40;
        Vector at{w->base.x, w->base.y, w->base.z};
        move_along_heading(at, STEP, heading);
        w->base.x = std::clamp(at.x, 20 * S, 180 * S);
        w->base.z = std::clamp(at.z, 20 * S, 180 * S);
        w->base.y = std::max(get_terrain_height(w->base.x, w->base.z), 0) + 150 * 1024;
        matrix_from_angles(&w->matrix, {-0x0300, heading, 0});
        w->orientation = &w->matrix;
        frame_delta = FRAME_CS;
        frame_ms = FRAME_CS * 10;
    }
};

Flight& flight() {
    static Flight f;
    return f;
}

using Clock = std::chrono::steady_clock;
double ms_since(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

void BM_FlightFrame(benchmark::State& state) {
    Flight& f = flight();
    f.open(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    for (int i = 0; i < 20; ++i) {  // the first frames fill the ground in
        f.fly();
        do_game_frame();
    }
    double worst = 0;
    const int builds = ground_mesh.builds, displays = ground_mesh.displays, crossings = ground_mesh.crossings;
    int64_t frames = 0;
    for (auto _ : state) {
        f.fly();
        const Clock::time_point t = Clock::now();
        do_game_frame();
        worst = std::max(worst, ms_since(t));
        ++frames;
    }
    state.counters["worst_ms"] = worst;
    // The ground shown as it is crossed: displays keep up with the builds.
    const double n = static_cast<double>(std::max<int64_t>(frames, 1));
    state.counters["crossings_per_frame"] = (ground_mesh.crossings - crossings) / n;
    state.counters["builds_per_frame"] = (ground_mesh.builds - builds) / n;
    state.counters["displays_per_frame"] = (ground_mesh.displays - displays) / n;
}
BENCHMARK(BM_FlightFrame)->Args({640, 480})->Args({1024, 768})->Unit(benchmark::kMillisecond);

// The frame's stages one by one, as the flight frame runs them: the keys and
// view placing (with the mission and glance steps), the ground rebuild,
// the sky, sun and moon, the drawing of the 3D view (horizon, terrain,
// sky, objects), the simulation and the page flip. Mean milliseconds each.
void BM_FlightFrameStages(benchmark::State& state) {
    Flight& f = flight();
    f.open(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    double ground = 0, sky = 0, draw = 0, simulate = 0, flip = 0, rest = 0;
    int64_t frames = 0;
    for (auto _ : state) {
        f.fly();
        Clock::time_point t = Clock::now();
        update_key_controls();
        const WorldData* w = world_data(f.player);
        const Vector at{w->base.x, w->base.y, w->base.z};
        move_viewer(at, world_data(f.player)->orientation);
        rest += ms_since(t);
        t = Clock::now();
        update_ground(at);
        ground += ms_since(t);
        t = Clock::now();
        draw_world_objects();
        update_sky(at);
        update_sun(at);
        update_moon(at);
        sky += ms_since(t);
        t = Clock::now();
        draw_horizon();
        draw_view(draw_horizon_band, nullptr);
        draw += ms_since(t);
        t = Clock::now();
        update_world_objects();
        flush_world_lists();
        simulate += ms_since(t);
        t = Clock::now();
        show_frame();
        flip += ms_since(t);
        ++frames;
    }
    const double n = static_cast<double>(std::max<int64_t>(frames, 1));
    state.counters["keys_view_ms"] = rest / n;
    state.counters["ground_ms"] = ground / n;
    state.counters["sky_sun_moon_ms"] = sky / n;
    state.counters["draw_view_ms"] = draw / n;
    state.counters["simulate_ms"] = simulate / n;
    state.counters["present_ms"] = flip / n;
}
BENCHMARK(BM_FlightFrameStages)->Args({640, 480})->Args({1024, 768})->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

// One whole flight frame (the game frame hook in flight, the page flip
// included) through the software renderer on SDL's dummy display, over a
// demo set made here (the 2 x 2 tile terrain with textured ground, the sky,
// sun and moon), the viewer a player A_mobile flying level at 100 m/s,
// 150 m up, turning slowly. Reports the mean, the worst frame, and a
// breakdown of one frame by stage. Run with SDL_VIDEODRIVER=dummy.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <vector>

#include "dunmoss/files/fileio.h"
#include "dunmoss/maths/matrix.h"
#include "dunmoss/maths/trig.h"
#include "dunmoss/runtime/clock.h"
#include "dunmoss/runtime/symbols.h"
#include "dunmoss/scene/horizon.h"
#include "dunmoss/scene/projection.h"
#include "dunmoss/scene/shape.h"
#include "dunmoss/scene/sky.h"
#include "dunmoss/scene/view.h"
#include "dunmoss/scene/view_draw.h"
#include "dunmoss/world/objects.h"
#include "dunmoss/world/world.h"
#include "sim/controls/controls.h"
#include "sim/environment/horizon.h"
#include "sim/environment/moon.h"
#include "sim/environment/sky_data.h"
#include "sim/environment/time_of_day.h"
#include "sim/objects/a_mobile.h"
#include "sim/shell/flight_frame.h"
#include "sim/shell/game_modes.h"
#include "sim/shell/game_setup.h"
#include "sim/shell/geometry.h"
#include "sim/terrain/ground_mesh.h"
#include "sim/terrain/ground_textures.h"
#include "sim/terrain/terrain.h"
#include "tests/support/soft_screen.h"
#include "tools/imagekit/sur_write.h"
#include "tools/skymake/sky_text.h"
#include "tools/terrainmake/ground_pages.h"
#include "tools/terrainmake/tile_write.h"

namespace {

constexpr int32_t S = 102400;  // 100 m
constexpr int32_t NOON = 12 * 360000;
constexpr int32_t FRAME_CS = 2;                       // simulated time of a frame
constexpr int32_t STEP = 100 * 1024 * FRAME_CS / 100;  // 100 m/s

sColour paint(int id, double u, double v) {
    const double n = std::sin(6.283 * (3 * u + id)) * std::cos(6.283 * 2 * v);
    return {static_cast<uint8_t>(90 + 40 * n), static_cast<uint8_t>(120 + 30 * id), static_cast<uint8_t>(100 + 50 * n), 255};
}

void save(const std::filesystem::path& file, const imagekit::Picture& p) {
    imagekit::SurSpec spec = imagekit::sur_spec(3, std::vector<imagekit::Picture>{p});
    spec.flags = 0x4;
    imagekit::save_bytes(file.string(), imagekit::write_sur(spec));
}

struct Flight {
    std::filesystem::path dir = std::filesystem::temp_directory_path() / "vortak_flight_frame_bench";
    FilePath* path = nullptr;
    PlatWindow* window = nullptr;
    int width = 0, height = 0;
    int32_t player = 0;
    int32_t heading = 0;

    Flight() {
        std::filesystem::create_directories(dir);
        terrain_files::DemoTerrain demo(2024);
        for (int tz = 0; tz < 2; ++tz)
            for (int tx = 0; tx < 2; ++tx) demo.write_tile(dir, tx, tz);
        for (int tz = 0; tz < 2; ++tz)
            for (int tx = 0; tx < 2; ++tx) std::filesystem::remove(dir / terrain_files::tile_name(tx, tz, "FTS"));
        const ground_pages::Layout layout{6, 64, 4, 4};
        const imagekit::Picture a = ground_pages::page(layout, 4, paint);
        for (int k = 0; k < 4; ++k) save(dir / ("GNDTEXA" + std::to_string(k) + ".sur"), ground_pages::tile(a, k % 2, k / 2, 512, 512));
        save(dir / "GNDTEXB.SUR", imagekit::half_size(a));
        save(dir / "GNDTEXC.SUR", imagekit::half_size(imagekit::half_size(a)));
        save(dir / "GNDDIST.SUR", ground_pages::distance_page(4, [](int i, double, double) { return sColour{80, uint8_t(100 + i), 90, 255}; }));
        terrain_files::write(dir / "GNDTEX.FTI", ground_pages::fti_text(layout));
        imagekit::Picture disc(32, 32, {200, 220, 240, 255});
        for (const char* name : {"sun.sur", "moon0.sur", "moon1.sur", "moon2.sur", "moon3.sur"}) save(dir / name, disc);
        terrain_files::write(dir / "skytex.dat", skytext::sky_params_text());
        terrain_files::write(dir / "gamecol.dat", skytext::sky_colours_text());
        soft_screen::go_headless();
        setup_symbols();
        setup_symbol_t();
        setup_trig_tables();
        fileio_setup();
        path = fileio_new_path((dir.string() + "/").c_str(), nullptr);
        terrain_files::write(dir / "obj_list.dat", "\"OBJECT_LIST\" 0\n");
        terrain_files::write(dir / "grthreat.dat", "\"GR_THREAT_LIST\" 0\n");
        data_path = path;
        setup_objects();
        setup_world();
        init_a_mobile_class();
    }
    ~Flight() {
        std::error_code e;
        std::filesystem::remove_all(dir, e);
    }
    void open(int w, int h) {
        if (w == width && h == height) return;
        if (window != nullptr) {
            free_terrain();
            free_moon(1);
            free_sun(1);
            free_sky(1);
            clear_view();
            tidyup_graphics();
            plat_destroy_window(window);
        }
        width = w;
        height = h;
        window = soft_screen::open_window("bench", w, h);
        soft_screen::set_up(w, h);
        init_view();
        set_view_range(12000 * 1024);
        set_terrain_path(path);
        set_shape_dir(path);
        setup_terrain();
        set_ground_enabled(1);
        set_terrain_levels(12, 12, 12, 12, 1);
        set_ground_texture_path(path);
        set_ground_texture_tiling(1, 1024, 1024, 512, 512);
        set_ground_texture_count_base(10);
        build_random_table();
        read_sky_params("skytex.dat", path);
        read_sky_colours("gamecol.dat", path);
        mission_weather = WEATHER_CLEAR;
        vk_setup_sky(4, NOON);
        if (player == 0) {
            player = new_object(class_a_mobile);
            getsym("Vortak1")->value = make_object_value(player);
            set_viewer_object(player);
        }
        WorldData* w0 = world_data(player);
        w0->base = BaseData{100 * S, 150 * 1024, 100 * S, w0->base.symbolic_name, w0->base.flags};
        setup_ground_textures(Vector{w0->base.x, w0->base.y, w0->base.z});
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
    for (auto _ : state) {
        f.fly();
        const Clock::time_point t = Clock::now();
        do_game_frame();
        worst = std::max(worst, ms_since(t));
    }
    state.counters["worst_ms"] = worst;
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

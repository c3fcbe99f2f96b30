// Smoke trails and rotor-wash dust at 1024 x 768 through the software
// renderer on the platform double's display, with the shapes shapetool
// makes for them:
// - 50 missiles crossing the view at 400 m/s, each laying trail puffs at a
//   missile's spacing, in steady state (the puff count is reported): the
//   trail's update alone (puffs laid, drifted, rolled, aged; manual time),
//   and whole frames with the puffs and the view drawn (argument: missiles,
//   0 for the bare frame);
// - the dust of a helicopter hovering 2 m over flat ground, seen from 15 m
//   behind it: whole frames with and without the dust (argument 1 or 0).
#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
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
#include "dunmoss/world/world_local.h"
#include "sim/common/game_setup.h"
#include "sim/common/geometry.h"
#include "sim/common/user_config.h"
#include "sim/objects/a_mobile.h"
#include "sim/terrain/terrain.h"
#include "sim/weapons/brownout.h"
#include "sim/weapons/rocket.h"
#include "sim/weapons/sm_trail.h"
#include "tools/shapetool/dust_shapes.h"
#include "tools/shapetool/effect_shapes.h"

namespace {

constexpr int32_t M = 1024;
constexpr int WIDTH = 1024, HEIGHT = 768;
constexpr int MISSILES = 50;
constexpr int32_t MISSILE_STEP = 4 * M;  // a missile's travel in a 10 ms frame (400 m/s)
constexpr int FLIGHT_FRAMES = 200;       // then it starts again at the left
constexpr int WARM_UP_FRAMES = 400;      // past the longest puff life (150 cs) twice over
constexpr int32_t GROUND = 40 * M;
constexpr int32_t HOVER = 2 * M;

FilePath* shape_directory() {
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "vortak_bench_smoke_dust";
    std::filesystem::create_directories(dir);
    for (const shapekit::DemoFile& f : shapekit::effect_shape_files())
        if (f.name.starts_with("trail")) std::ofstream(dir / f.name, std::ios::binary) << f.bytes;
    for (const shapekit::DemoFile& f : shapekit::dust_shape_files())
        std::ofstream(dir / f.name, std::ios::binary) << f.bytes;
    return bench::game_object_directory(dir);
}

void set_up_engine() {
    static const bool done = [] {
        bench::set_up_game_objects();
        init_Sm_trail_class();
        init_Brownout_class();
        // Flat ground 40 m up, samples 100 m apart from the origin.
        alloc_terrain_grid(terrain.window, WINDOW_SAMPLES, WINDOW_SAMPLES);
        terrain.spacing = 100 * M;
        terrain.origin_x = terrain.origin_z = 0;
        for (int i = 0; i < WINDOW_SAMPLES * WINDOW_SAMPLES; ++i) terrain.window.heights[i] = GROUND / M;
        return true;
    }();
    (void)done;
}

// The window, the shapes and the engine for one bench; the objects and the
// view cleared at the end.
class Stage {
public:
    explicit Stage(benchmark::State& state) : screen_(WIDTH, HEIGHT) {
        fileio_setup();
        ready_ = bench::have_display(state, screen_.ready());
        if (!ready_) return;
        shapes_ = shape_directory();
        set_up_engine();
        frame_delta = 1;
        frame_ms = 10;
    }
    ~Stage() {
        if (!ready_) return;
        kill_all_objects();
        flush_world_lists();
        clear_view();
        release_shapes();
        fileio_free_path(shapes_);
    }
    Stage(const Stage&) = delete;
    Stage& operator=(const Stage&) = delete;
    bool ready() const { return ready_; }

    static void look(const Vector& eye, int32_t pitch) {
        Matrix m = identity_matrix;
        matrix_set_angles(&m, Angles{pitch, 0, 0});
        move_viewer(eye, &m);
    }
    // The objects' update and draw passes, then the view.
    static void draw_frame() {
        draw_world_objects();
        const sColour sky = {235, 200, 160, 255};
        set_view_background(1, &sky);
        draw_view(nullptr, nullptr);
        show_frame();
    }

private:
    bench::Screen screen_;
    bool ready_ = false;
    FilePath* shapes_ = nullptr;
};

// Missiles flying left to right across the view, 20 to 92 m up and 150 to
// 310 m ahead, each starting again at the left after its flight, their
// flights staggered so that the trails stay in steady state.
class Salvo {
public:
    explicit Salvo(int missiles) : at_(static_cast<size_t>(missiles)), last_(static_cast<size_t>(missiles)) {
        for (size_t k = 0; k < at_.size(); ++k) {
            const int32_t x = -400 * M + static_cast<int32_t>(k % 4) * 50 * MISSILE_STEP;
            at_[k] = last_[k] = {x, (20 + 8 * static_cast<int32_t>(k % 10)) * M,
                                 (150 + 40 * static_cast<int32_t>(k / 10)) * M};
        }
    }
    int32_t spacing() const { return spacing_; }
    // One frame of flight, puffs laid at the missiles' spacing.
    void fly() {
        ++frame_;
        for (size_t k = 0; k < at_.size(); ++k) {
            if ((frame_ + static_cast<int>(k) * 4) % FLIGHT_FRAMES == 0) at_[k][0] = last_[k][0] = -400 * M;
            at_[k][0] += MISSILE_STEP;
            spawn_trail_puffs(at_[k].data(), last_[k].data(), spacing_);
        }
    }

private:
    std::vector<std::array<int32_t, 3>> at_, last_;
    int frame_ = 0;
    // A missile past its first half second, software renderer, default detail.
    const int32_t spacing_ = rocket_trail_width(1000, get_effects_detail(), 1);
};

void trail_frame(Salvo& salvo) {
    salvo.fly();
    update_world_objects();
    flush_world_lists();
}

void warm_up(Salvo& salvo) {
    for (int i = 0; i < WARM_UP_FRAMES; ++i) {
        trail_frame(salvo);
        Stage::draw_frame();
    }
}

void BM_trail_update(benchmark::State& state) {
    Stage stage(state);
    if (!stage.ready()) return;
    Stage::look({0, 40 * M, 0}, 0);
    Salvo salvo(MISSILES);
    warm_up(salvo);
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        trail_frame(salvo);
        const auto stop = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(stop - start).count());
        Stage::draw_frame();  // the puffs' elements exist, as in a game frame
    }
    state.counters["puffs"] = static_cast<double>(trail_puffs().size());
    state.counters["spacing_m"] = salvo.spacing() / static_cast<double>(M);
}
BENCHMARK(BM_trail_update)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_trail_frame(benchmark::State& state) {
    Stage stage(state);
    if (!stage.ready()) return;
    Stage::look({0, 40 * M, 0}, 0);
    Salvo salvo(static_cast<int>(state.range(0)));
    warm_up(salvo);
    for (auto _ : state) {
        trail_frame(salvo);
        Stage::draw_frame();
    }
    state.counters["puffs"] = static_cast<double>(trail_puffs().size());
}
BENCHMARK(BM_trail_frame)->Arg(0)->Arg(MISSILES)->Unit(benchmark::kMillisecond);

void BM_dust_frame(benchmark::State& state) {
    Stage stage(state);
    if (!stage.ready()) return;
    load_brownout_shapes();
    graphics_state.supported_render_flags |= BROWNOUT_RENDER_FLAG;
    render_switches.rotor_dust = 1;
    const int32_t x = 500 * M, z = 500 * M;
    const int32_t helicopter = new_object(class_a_mobile);
    WorldData* world = world_data(helicopter);
    world->base.x = x, world->base.y = GROUND + HOVER, world->base.z = z;
    world->matrix = identity_matrix;
    world->orientation = &world->matrix;
    const int32_t dust = state.range(0) != 0 ? new_brownout(helicopter) : 0;
    // 15 m behind at the hover's height, looking a little down.
    Stage::look({x, GROUND + HOVER, z - 15 * M}, 0x300);
    int64_t shown = 0;
    for (auto _ : state) {
        if (dust != 0) {
            send1(dust, getsym("special_update"));
            shown += brownout_data(dust)->active;
        }
        update_world_objects();
        flush_world_lists();
        Stage::draw_frame();
    }
    state.counters["dust_shown"] = static_cast<double>(shown) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_dust_frame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

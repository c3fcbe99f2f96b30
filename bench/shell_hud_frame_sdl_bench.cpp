// The whole flight frame (the game frame hook in flight, the page flip
// included) in the cockpit view of a Vortak with the full HUD: its flight
// group (the pilot's flag and the full flight model) and the radar read-out
// with 20 contacts on the threat grid, through the software renderer on
// SDL's dummy display over the demo set of the flight frame's benchmark.
// Also the HUD's pass alone. Run with SDL_VIDEODRIVER=dummy.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>

#include "bench/demo_scene.h"
#include "dunmoss/maths/matrix.h"
#include "dunmoss/runtime/clock.h"
#include "dunmoss/world/objects.h"
#include "dunmoss/world/world.h"
#include "sim/ai/threat.h"
#include "sim/common/user_config.h"
#include "sim/controls/controls.h"
#include "sim/heli/hud.h"
#include "sim/heli/vortak.h"
#include "sim/objects/a_mobile.h"
#include "sim/objects/common.h"
#include "sim/scenery/cluster.h"
#include "sim/scenery/repeat.h"
#include "sim/shell/game_modes.h"
#include "sim/weapons/shatter.h"
#include "tools/shapetool/shape_model.h"

namespace {

constexpr int32_t S = 102400;  // 100 m
constexpr int32_t FRAME_CS = 2;
constexpr int32_t STEP = 100 * 1024 * FRAME_CS / 100;  // 100 m/s
constexpr int CONTACTS = 20;

struct Cockpit {
    std::filesystem::path dir = std::filesystem::temp_directory_path() / "vortak_hud_frame_bench";
    FilePath* path = nullptr;
    demo_scene::Screen screen;
    int32_t player = 0;
    int32_t heading = 0;

    Cockpit() {
        path = demo_scene::write_files(dir);
        terrain_files::write(dir / "obj_list.dat", "\"OBJECT_LIST\" 0\n");
        terrain_files::write(dir / "grthreat.dat", "\"GR_THREAT_LIST\" 0\n");
        terrain_files::write(dir / "easyheli.dat", "MAX_G 3.5\nMAX_SPEED 160\nDRAFT_SPEED 3000\n");
        for (const char* name : {"rotors.sha", "ground.sha"}) terrain_files::write(dir / name, "0\n");
        for (int size = 0; size < SHATTER_SIZE_CLASSES; ++size)
            terrain_files::write(dir / ("default" + std::to_string(size) + ".sha"), "0\n");
        // A small box under every part shape name.
        shapekit::ShapeModel box;
        box.levels.emplace_back();
        box.levels.back().range = 1000;
        box.levels.back().points = {{-512, 0, -512}, {512, 0, -512}, {512, 0, 512}, {-512, 0, 512}, {0, 1024, 0}};
        box.levels.back().polygons = {{0x20, {0, 1, 4}}, {0x20, {1, 2, 4}}, {0x20, {2, 3, 4}}, {0x20, {3, 0, 4}}};
        for (const VortakPartRow& row : vortak_part_rows)
            for (const char* name : {row.normal, row.spinning, row.alternative})
                if (name != nullptr) {
                    std::ofstream(dir / name) << shapekit::write_fsd(box);
                    std::ofstream(dir / (std::string("s") + name)) << shapekit::write_fsd(box);
                }
        for (const char* name : {"vkcol.fsd", "vktail.fsd", "invis.fsd"})
            std::ofstream(dir / name) << shapekit::write_fsd(box);
        data_path = path;
        shatter_path = path;
        set_shape_dir(path);
        setup_objects();
        setup_world();
        build_random_table();
        init_a_world_class();
        init_a_mobile_class();
        init_vortak_class();
        setup_repeat_blocks(4);
        setup_cluster();
        player = new_object(class_vortak);
        getsym("Vortak1")->value = make_object_value(player);
        set_viewer_object(player);
        set_terrain_startup_options();
    }
    ~Cockpit() {
        std::error_code e;
        std::filesystem::remove_all(dir, e);
    }
    void open(int w, int h) {
        if (!screen.open(path, w, h)) return;
        WorldData* w0 = world_data(player);
        w0->base = BaseData{100 * S, 150 * 1024, 100 * S, w0->base.symbolic_name, w0->base.flags};
        setup_ground_textures(Vector{w0->base.x, w0->base.y, w0->base.z});
        free_repeat_blocks();
        setup_repeat_blocks(4);
        setup_cluster();
        // The threat grid of area 4 with 20 contacts within the radar's
        // 2000 m, of both sides.
        init_Threat_class();
        setup_world_blocks(4);
        new_threater();
        for (int i = 0; i < CONTACTS; ++i) {
            const int32_t id = new_object(class_a_world);
            BaseData* b = base_data(id);
            const int32_t angle = i * 65536 / CONTACTS, range = (200 + 80 * i) * 1024;
            b->x = w0->base.x + static_cast<int32_t>(int64_t{sin_angle(angle)} * range / 4096);
            b->z = w0->base.z + static_cast<int32_t>(int64_t{cos_angle(angle)} * range / 4096);
            b->y = 0;
            const int32_t side = 1 + i % 2;
            common_record(id)->side = side;
            add_obj_to_block(id, get_block_index(b->x, b->z), side);
        }
        vortak_data(player)->pilot = 1;
        user_settings[CFG_HUD_RADAR] = 1;
        init_hud();
        cockpit_view.zoom_level = 2;
        game_update = GAME_MODE_FLIGHT;
        first_flight_frame = 1;
        mission_started = 1;
    }
    void fly() {
        WorldData* w = world_data(player);
        heading += 40;
        Vector at{w->base.x, w->base.y, w->base.z};
        move_along_heading(at, STEP, heading);
        w->base.x = std::clamp(at.x, 80 * S, 120 * S);
        w->base.z = std::clamp(at.z, 80 * S, 120 * S);
        w->base.y = std::max(get_terrain_height(w->base.x, w->base.z), 0) + 150 * 1024;
        matrix_from_angles(&w->matrix, {-0x0300, heading, 0});
        w->orientation = &w->matrix;
        frame_delta = FRAME_CS;
        frame_ms = FRAME_CS * 10;
    }
};

Cockpit& cockpit() {
    static Cockpit c;
    return c;
}

using Clock = std::chrono::steady_clock;
double ms_since(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

void BM_CockpitFrameWithHud(benchmark::State& state) {
    Cockpit& c = cockpit();
    c.open(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    for (int i = 0; i < 20; ++i) {
        c.fly();
        do_game_frame();
    }
    double worst = 0;
    for (auto _ : state) {
        c.fly();
        const Clock::time_point t = Clock::now();
        do_game_frame();
        worst = std::max(worst, ms_since(t));
    }
    state.counters["worst_ms"] = worst;
}
BENCHMARK(BM_CockpitFrameWithHud)->Args({1024, 768})->Unit(benchmark::kMillisecond);

// The HUD's pass by itself, over the frame the last run left on the screen.
void BM_HudPass(benchmark::State& state) {
    Cockpit& c = cockpit();
    c.open(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    c.fly();
    do_game_frame();
    for (auto _ : state) draw_hud();
}
BENCHMARK(BM_HudPass)->Args({1024, 768})->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

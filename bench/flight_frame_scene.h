// The set-up shared by the whole-flight-frame benchmarks: the demo terrain
// and sky of the flight frame's benchmark, a Vortak made the viewer flying
// circles 150 m up at 100 m/s over the middle of the terrain, the threat
// grid of area 4 with 20 contacts of both sides within 2000 m, and the
// game's flight mode, on the software renderer over SDL's dummy display.
// The helicopter's part shapes are small boxes, or with `heli_shapes` the
// game's own (shapetool's) with their texture atlas.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench/demo_scene.h"
#include "dunmoss/files/fileio.h"
#include "dunmoss/maths/matrix.h"
#include "dunmoss/runtime/clock.h"
#include "dunmoss/world/objects.h"
#include "dunmoss/scene/shape.h"
#include "dunmoss/world/world.h"
#include "sim/ai/threat.h"
#include "sim/heli/vortak.h"
#include "sim/objects/a_mobile.h"
#include "sim/objects/common.h"
#include "sim/scenery/cluster.h"
#include "sim/scenery/repeat.h"
#include "sim/shell/game_modes.h"
#include "sim/weapons/shatter.h"
#include "tools/shapetool/heli_shapes.h"
#include "tools/shapetool/shape_model.h"

namespace flight_scene {

inline constexpr int32_t S = 102400;  // 100 m
inline constexpr int32_t FRAME_CS = 2;
inline constexpr int32_t STEP = 100 * 1024 * FRAME_CS / 100;  // 100 m/s
inline constexpr int CONTACTS = 20;

struct Scene {
    std::filesystem::path dir;
    FilePath* path = nullptr;
    demo_scene::Screen screen;
    int32_t player = 0;
    int32_t heading = 0;

    Scene(const char* name, bool heli_shapes) : dir(std::filesystem::temp_directory_path() / name) {
        path = demo_scene::write_files(dir);
        terrain_files::write(dir / "obj_list.dat", "\"OBJECT_LIST\" 0\n");
        terrain_files::write(dir / "grthreat.dat", "\"GR_THREAT_LIST\" 0\n");
        terrain_files::write(dir / "easyheli.dat", "MAX_G 3.5\nMAX_SPEED 160\nDRAFT_SPEED 3000\n");
        for (const char* file : {"rotors.sha", "ground.sha"}) terrain_files::write(dir / file, "0\n");
        for (int size = 0; size < SHATTER_SIZE_CLASSES; ++size)
            terrain_files::write(dir / ("default" + std::to_string(size) + ".sha"), "0\n");
        if (heli_shapes) {
            for (const shapekit::DemoFile& f : shapekit::heli_shape_files())
                std::ofstream(dir / f.name, std::ios::binary) << f.bytes;
        } else {
            write_box_parts();
        }
        data_path = path;
        shatter_path = path;
        set_shape_dir(path);
        if (heli_shapes) {
            // Their indexes name the atlas in the shape texture directory;
            // names in any case, as the game looks them up.
            fileio_lookup_mode = 4;
            fileio_free_path(set_shape_texture_dir(fileio_new_path((dir.string() + "/").c_str(), nullptr)));
        }
        setup_objects();
        setup_world();
        build_random_table();
        init_a_world_class();
        init_a_mobile_class();
        init_vortak_class();
        setup_repeat_blocks(4);
        setup_cluster();
        set_terrain_startup_options();
    }
    ~Scene() {
        std::error_code e;
        std::filesystem::remove_all(dir, e);
    }
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    // A small box under every part shape name.
    void write_box_parts() const {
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
    }

    // The screen at w x h, the ground textures at the player, the threat
    // grid with its contacts, flight mode. False when already open at that size.
    bool open(int w, int h) {
        if (!screen.open(path, w, h)) return false;
        if (player == 0) {  // its shapes' textures need the screen
            player = new_object(class_vortak);
            getsym("Vortak1")->value = make_object_value(player);
            set_viewer_object(player);
        }
        WorldData* w0 = world_data(player);
        w0->base = BaseData{100 * S, 150 * 1024, 100 * S, w0->base.symbolic_name, w0->base.flags};
        setup_ground_textures(Vector{w0->base.x, w0->base.y, w0->base.z});
        free_repeat_blocks();
        setup_repeat_blocks(4);
        setup_cluster();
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
        game_update = GAME_MODE_FLIGHT;
        first_flight_frame = 1;
        mission_started = 1;
        return true;
    }

    // One frame's move along the circle.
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

// The whole frame (the game frame hook) timed after 20 frames of warm-up,
// each run one frame further along the circle (the scene's own `fly`, which
// a derived scene may extend); the slowest as "worst_ms".
template <class FlightScene>
void time_frames(benchmark::State& state, FlightScene& scene) {
    using Clock = std::chrono::steady_clock;
    for (int i = 0; i < 20; ++i) {
        scene.fly();
        do_game_frame();
    }
    double worst = 0;
    for (auto _ : state) {
        scene.fly();
        const Clock::time_point t = Clock::now();
        do_game_frame();
        worst = std::max(worst, std::chrono::duration<double, std::milli>(Clock::now() - t).count());
    }
    state.counters["worst_ms"] = worst;
}

}  // namespace flight_scene

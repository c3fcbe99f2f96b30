// The dynamic light manager's frame with 200 fires and 50 flashes asked for
// every frame (five bound, the rest merged or waiting), and the frame update
// of one Runway_Lights object of 400 lights facing the camera.
#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "dunmoss/files/fileio.h"
#include "dunmoss/graphics/graphics.h"
#include "dunmoss/maths/trig.h"
#include "dunmoss/runtime/alloc.h"
#include "dunmoss/runtime/clock.h"
#include "dunmoss/runtime/symbols.h"
#include "dunmoss/scene/light.h"
#include "dunmoss/scene/shape.h"
#include "dunmoss/scene/view.h"
#include "dunmoss/scene/view_draw.h"
#include "dunmoss/world/objects.h"
#include "dunmoss/world/world.h"
#include "dunmoss/world/worldfile.h"
#include "sim/common/game_setup.h"
#include "sim/common/geometry.h"
#include "sim/common/user_config.h"
#include "sim/environment/time_of_day.h"
#include "sim/objects/a_mobile.h"
#include "sim/scenery/scenery_lights.h"
#include "sim/weapons/shatter.h"
#include "sim/weapons/vk_light.h"
#include "tools/shapetool/shape_model.h"

namespace {

// Times two lighting updates by sending messages straight to the objects that do the work. A
// shared set-up, run once, writes a light shape and a runway file and fixes the view distances and
// switches. The light manager gets a fresh batch of requests before each special_update; the
// runway object reads its file through fd_read and is then sent update while the view turns. The
// light list and the viewer matrix are global, so each benchmark resets the one it changed.
constexpr int32_t M = 1024;

bool set_up() {
    static const bool ready = [] {
        namespace fs = std::filesystem;
        const fs::path dir = fs::temp_directory_path() / "vortak_bench_scenery_lights";
        fs::create_directories(dir);
        std::ofstream(dir / "obj_list.dat") << "\"OBJECT_LIST\" 0\n";
        std::ofstream(dir / "grthreat.dat") << "\"GR_THREAT_LIST\" 0\n";
        shapekit::ShapeLevel level;
        level.range = 4000;
        level.points = {{-64, 0, 0}, {64, 0, 0}, {0, 128, 0}};
        level.polygons = {{0x20, {0, 1, 2}}};
        shapekit::ShapeModel light;
        light.levels.push_back(level);
        std::ofstream(dir / "rwlight.fsd") << shapekit::write_fsd(light);
        // Two rows of 200 lights: the first number is -30 or 30, the second runs from 0 to 199 *
        // 15 = 2985.
        std::ofstream file(dir / "bench.rwy");
        for (int row = 0; row < 2; ++row)
            for (int k = 0; k < 200; ++k) file << (row * 60 - 30) << ' ' << (k * 15) << " \"rwlight.fsd\"\n";
        file.close();
        // Every object reads its size class's default shatter file: empty ones.
        for (int size = 0; size < SHATTER_SIZE_CLASSES; ++size)
            std::ofstream(dir / ("default" + std::to_string(size) + ".sha")) << "0\n";
        block_alloc_setup();
        setup_symbols();
        setup_symbol_t();
        setup_trig_tables();
        fileio_setup();
        data_path = fileio_new_path((dir.string() + "/").c_str(), nullptr);
        runway_path = data_path;
        shatter_path = data_path;
        set_shape_dir(data_path);
        setup_objects();
        setup_world();
        build_random_table();
        init_view();
        init_lighting();
        init_a_world_class();
        init_a_mobile_class();
        init_vk_light_class();
        init_runway_lights_class();
        graphics_state.near_distance = 500;
        // At M units to the metre this is 10 km, and the near distance of 500 is just under half a
        // metre.
        graphics_state.far_distance = 10240000;
        view_state.viewer_matrix = identity_matrix;
        render_switches.dynamic_lights = 5;
        tod.full_day = 0;
        frame_delta = 5;
        return true;
    }();
    return ready;
}

void BM_LightManagerFrame(benchmark::State& state) {
    set_up();
    const int32_t manager = create_light_manager();
    // Looked up once, outside the loop, so the search by name is not measured.
    Symbol* update = getsym("special_update");
    int32_t frame = 0;
    for (auto _ : state) {
        // 200 fires over 40 spots (each asked for by five fires) and 50
        // flashes over 25 spots, 100 m ahead and beyond.
        for (int k = 0; k < 200; ++k)
            add_light_source(Vector{(k % 40) * 400 * M, 0, 100 * M + (k % 7) * M}, 10, 1000 + frame % 50, 500);
        // Flashes k and k + 25 have exactly the same position.
        for (int k = 0; k < 50; ++k) add_flash_light(Vector{(k % 25) * 300 * M, 50 * M, 200 * M}, 9);
        send1(manager, update);
        ++frame;
    }
    // Read before the manager is deleted and the lights are cleared.
    state.counters["bound"] = light_count();
    delete_object(manager);
    clear_lights();
}
BENCHMARK(BM_LightManagerFrame);

void BM_RunwayLightsUpdate(benchmark::State& state) {
    set_up();
    const int32_t id = new_object(class_runway_lights);
    RecordBody body{};
    std::snprintf(body.text, sizeof body.text, ":LightDataFile bench.rwy ");
    body.size = static_cast<int32_t>(std::strlen(body.text));
    send2(id, getsym("fd_read"), reinterpret_cast<intptr_t>(&body));
    render_switches.runway_lights = 1;
    view_state.viewer_position = Vector{0, 20 * M, -200 * M};
    Symbol* update = getsym("update");
    int32_t turn = 0;
    for (auto _ : state) {
        matrix_from_angles(&view_state.viewer_matrix, Angles{0, turn, 0});
        // The angle comes back to 0 after 1024 frames, as 1024 * 64 = 65536, and the mask keeps it
        // within 16 bits.
        turn = (turn + 64) & 0xFFFF;
        send1(id, update);
    }
    state.counters["lights"] = static_cast<double>(runway_lights_data(id)->lights->size());
    int shown = 0;
    // Counts the lights that have an instance after the last frame, so the figure depends on the
    // angle at which the loop stopped.
    for (const runway_el& el : *runway_lights_data(id)->lights) shown += el.instance != nullptr ? 1 : 0;
    state.counters["shown"] = shown;
    delete_object(id);
    view_state.viewer_matrix = identity_matrix;
}
BENCHMARK(BM_RunwayLightsUpdate);

}  // namespace

BENCHMARK_MAIN();

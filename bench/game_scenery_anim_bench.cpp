// One frame (draw pass, update pass, end-of-frame deletions) of 500 debris
// pieces thrown up and bouncing until they settle, topped up to 500 after
// each frame; and of 500 animated objects playing a looping 40-key
// animation on a 5-point shape, each with its own points.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>

#include "dunmoss/files/fileio.h"
#include "dunmoss/maths/trig.h"
#include "dunmoss/runtime/alloc.h"
#include "dunmoss/runtime/clock.h"
#include "dunmoss/runtime/symbols.h"
#include "dunmoss/scene/shape.h"
#include "dunmoss/scene/view.h"
#include "dunmoss/scene/view_draw.h"
#include "dunmoss/world/objects.h"
#include "dunmoss/world/world.h"
#include "sim/common/game_setup.h"
#include "sim/common/geometry.h"
#include "sim/objects/a_mobile.h"
#include "sim/objects/animate.h"
#include "sim/scenery/wrecks.h"
#include "sim/weapons/explode.h"
#include "tools/shapetool/shape_model.h"

namespace {

// Times whole object frames under two loads, thrown debris and looping animation, on one engine
// set-up that is made once and shared. Both benchmarks kill all objects at the start and at the
// end, so that neither carries over the other's. Each fills the world with OBJECTS objects and
// runs the same frame function; the debris one then counts the update list and throws
// replacements, which keeps its load steady.
constexpr int OBJECTS = 500;
constexpr int32_t METRE = 1024;

// The base is a square of side 2 * half at height 0, and point 4 is the apex at 2 * half: half =
// 1024 gives 2 m each way. The polygons are the four sides; the base has none.
shapekit::ShapeModel pyramid(int32_t half) {
    shapekit::ShapeLevel level;
    level.range = 2000;
    level.points = {{-half, 0, -half}, {half, 0, -half}, {half, 0, half}, {-half, 0, half}, {0, 2 * half, 0}};
    level.polygons = {{0x20, {0, 1, 4}}, {0x20, {1, 2, 4}}, {0x20, {2, 3, 4}}, {0x20, {3, 0, 4}}};
    shapekit::ShapeModel m;
    m.levels.push_back(level);
    return m;
}

bool set_up() {
    static const bool ready = [] {
        namespace fs = std::filesystem;
        const fs::path dir = fs::temp_directory_path() / "vortak_bench_scenery_anim";
        fs::create_directories(dir);
        std::ofstream(dir / "obj_list.dat") << "\"OBJECT_LIST\" 0\n";
        std::ofstream(dir / "grthreat.dat") << "\"GR_THREAT_LIST\" 0\n";
        std::ofstream(dir / "piece.fsd") << shapekit::write_fsd(pyramid(1024));
        std::ofstream(dir / "spin.fkf") << "KVRAnimation 1 1 0 40\nn \"top\" 5 0 0 0 0\n"
                                           "0 0 0 0 0\n20 0 0 2000 0\n40 0 0 0 0\n"
                                           "0 2 0 0 0\n20 2 0 180 0\n40 2 0 0 0\n0 End\n";
        block_alloc_setup();
        setup_symbols();
        setup_symbol_t();
        setup_trig_tables();
        fileio_setup();
        FilePath* path = fileio_new_path((dir.string() + "/").c_str(), nullptr);
        data_path = path;
        set_shape_dir(path);
        set_shape_texture_dir(path);
        setup_objects();
        setup_world();
        build_random_table();
        init_view();
        init_a_world_class();
        init_a_mobile_class();
        init_animate_class();
        init_dead_class();
        init_debris_class();
        view_state.viewer_position = Vector{0, 20 * METRE, 0};
        frame_delta = 2;
        frame_ms = 20;
        return true;
    }();
    return ready;
}

// Starts a piece 5 m up in a 400 m square round the origin. The vertical velocity has 200 added to
// its random part, so the piece goes up, while the sideways parts are centred on zero.
void throw_piece() {
    const int32_t position[3] = {random_int(400 * METRE) - 200 * METRE, 5 * METRE, random_int(400 * METRE) - 200 * METRE};
    const int32_t velocity[3] = {random_int(400) - 200, 200 + random_int(400), random_int(400) - 200};
    const int32_t spin[3] = {random_int(600) - 300, random_int(600) - 300, 0};
    // Pieces that settle disappear, so the wrecks do not pile up frame after frame.
    new_debris("piece.fsd", position, nullptr, velocity, spin, 1, 1, 0, 0);
}

void one_frame() {
    draw_world_objects();
    update_world_objects();
    // Deletions come last, so the debris count taken after the frame no longer holds the pieces
    // that settled in it.
    flush_world_lists();
}

void BM_debris_frame(benchmark::State& state) {
    set_up();
    kill_all_objects();
    for (int i = 0; i < OBJECTS; ++i) throw_piece();
    for (auto _ : state) {
        one_frame();
        // This is inside the timed loop, so throwing is measured too. With 493 left, alive runs
        // from 493 to 499 and seven pieces are thrown.
        for (int32_t alive = list_count(update_list()); alive < OBJECTS; ++alive) throw_piece();
    }
    state.SetItemsProcessed(state.iterations() * OBJECTS);
    kill_all_objects();
}
BENCHMARK(BM_debris_frame);

void BM_animate_frame(benchmark::State& state) {
    set_up();
    kill_all_objects();
    for (int i = 0; i < OBJECTS; ++i) {
        const int32_t id = new_object(class_animate);
        AnimateData* data = animate_data(id);
        WorldData& world = data->amobile.mobile.world;
        // A grid of 25 columns and 20 rows, 20 m apart: x runs from -250 to 230 m, z from 20 to
        // 400 m. Object 27 is in column 2, row 1, at x = -210 m and z = 40 m.
        world.base.x = (i % 25) * 20 * METRE - 250 * METRE;
        world.base.z = (i / 25) * 20 * METRE + 20 * METRE;
        world.shape = get_shape("piece.fsd");
        data->animated = 1;
        add_animation_link(data, "spin.fkf", "spin");
        data->current->loop = 1;
        // Spreads the objects over the animation; otherwise they would all play the same key in
        // the same frame.
        randomize_animation_phase(data);
        attach_object(id);
    }
    for (auto _ : state) one_frame();
    state.SetItemsProcessed(state.iterations() * OBJECTS);
    kill_all_objects();
}
BENCHMARK(BM_animate_frame);

}  // namespace

BENCHMARK_MAIN();

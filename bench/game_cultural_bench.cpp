// Cultural.draw over 2,000 buildings spread over 4 km x 4 km around the
// viewer: the pass of a frame of 10 ms (each building chooses its picture
// again only every 100 ms), the pass where every building chooses again
// (frames of 100 ms), and the same for big buildings drawn as polygon
// groups.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <vector>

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
#include "sim/scenery/animcult.h"
#include "tools/shapetool/shape_model.h"

namespace {

// Times draw_world_objects() over one lasting field of buildings. The engine, the shape and the
// objects are set up once by set_up(), and the ids stay in the list that buildings() returns, so
// the benchmarks differ only in the frame length and big flag they hand to pass(). pass() writes
// both settings, draws in the timed loop and then takes down the view instances, so that the next
// run starts without them.
constexpr int BUILDINGS = 2000;
constexpr int32_t METRE = 1024;

// A house: a box with a pitched roof, two detail levels.
shapekit::ShapeModel house() {
    const int32_t h = 4096;
    shapekit::ShapeLevel near;
    near.range = 3000;
    // Points 0 to 3 are the foot of the walls, 4 to 7 their top at height h, 8 and 9 the ends of
    // the ridge at 2 * h. The polygons index this list, so the order of the points matters: {4, 5,
    // 8} is the gable at z = -h.
    near.points = {{-h, 0, -h}, {h, 0, -h}, {h, 0, h}, {-h, 0, h}, {-h, h, -h}, {h, h, -h},
                   {h, h, h},   {-h, h, h}, {0, 2 * h, -h}, {0, 2 * h, h}};
    near.polygons = {{0x1C, {0, 1, 5, 4}}, {0x1C, {1, 2, 6, 5}}, {0x1C, {2, 3, 7, 6}}, {0x1C, {3, 0, 4, 7}},
                     {0x97, {4, 5, 8}},    {0x97, {6, 7, 9}},    {0x97, {5, 6, 9, 8}}, {0x97, {7, 4, 8, 9}}};
    shapekit::ShapeLevel far;
    far.range = 800;
    far.points = {{-h, 0, -h}, {h, 0, -h}, {h, 0, h}, {-h, 0, h}, {0, 2 * h, 0}};
    far.polygons = {{0x1C, {0, 1, 4}}, {0x1C, {1, 2, 4}}, {0x1C, {2, 3, 4}}, {0x1C, {3, 0, 4}}};
    shapekit::ShapeModel m;
    m.levels = {near, far};
    return m;
}

std::vector<int32_t>& buildings() {
    static std::vector<int32_t> ids;
    return ids;
}

void set_up() {
    // The initialiser of a static local runs once, so repeated runs share one world and the list
    // never gets a second set of buildings.
    static const bool ready = [] {
        namespace fs = std::filesystem;
        const fs::path dir = fs::temp_directory_path() / "vortak_bench_cultural";
        fs::create_directories(dir);
        std::ofstream(dir / "obj_list.dat") << "\"OBJECT_LIST\" 0\n";
        std::ofstream(dir / "grthreat.dat") << "\"GR_THREAT_LIST\" 0\n";
        std::ofstream(dir / "house.fsd") << shapekit::write_fsd(house());
        block_alloc_setup();
        setup_symbols();
        setup_symbol_t();
        setup_trig_tables();
        fileio_setup();
        data_path = fileio_new_path((dir.string() + "/").c_str(), nullptr);
        set_shape_dir(data_path);
        set_shape_texture_dir(data_path);
        setup_objects();
        setup_world();
        build_random_table();
        init_view();
        init_a_world_class();
        init_a_mobile_class();
        init_animate_class();
        init_animcult_class();
        ShapeLOD* shape = get_shape("house.fsd");
        for (int i = 0; i < BUILDINGS; ++i) {
            const int32_t id = new_object(class_cultural);
            WorldData* world = world_data(id);
            // Gives 50 columns 80 m apart and 40 rows 100 m apart. Building 1234 has column 34 and
            // row 24, so it stands at x = 9 * 80 = 720 m and z = 4 * 100 = 400 m.
            world->base.x = (i % 50 - 25) * 80 * METRE;
            world->base.z = (i / 50 - 20) * 100 * METRE;
            world->shape = shape;
            set_object_extents(id);
            attach_object(id);
            buildings().push_back(id);
        }
        view_state.viewer_position = Vector{0, 50 * METRE, 0};
        return true;
    }();
    (void)ready;
}

void pass(benchmark::State& state, int32_t ms, int32_t big) {
    set_up();
    // The buildings outlive a run, so the flag is written each time, or they would keep the value
    // of the benchmark before.
    for (int32_t id : buildings()) animcult_data(id)->big = big;
    frame_ms = ms;
    // Drives x from -1000 m to 950 m in steps of 50 m; the 41st frame jumps back to -1000 m.
    int32_t step = 0;
    for (auto _ : state) {
        // The viewer walks back and forth, so that levels change.
        view_state.viewer_position.x = (step++ % 40 - 20) * 50 * METRE;
        draw_world_objects();
    }
    state.SetItemsProcessed(state.iterations() * BUILDINGS);
    // Instances are taken out one by one before clear_view(), and the pointers nulled, so no
    // building keeps a pointer to an element of the old view. A building without an instance is
    // skipped.
    for (int32_t id : buildings()) {
        WorldData* world = world_data(id);
        if (world->instance != nullptr) remove_view_element(world->instance);
        world->instance = nullptr;
    }
    clear_view();
    init_view();
}

void BM_CulturalDrawFrame10ms(benchmark::State& state) { pass(state, 10, 0); }
void BM_CulturalDrawEveryoneChooses(benchmark::State& state) { pass(state, 100, 0); }
void BM_CulturalDrawBigEveryoneChooses(benchmark::State& state) { pass(state, 100, 1); }

BENCHMARK(BM_CulturalDrawFrame10ms);
BENCHMARK(BM_CulturalDrawEveryoneChooses);
BENCHMARK(BM_CulturalDrawBigEveryoneChooses);

}  // namespace

BENCHMARK_MAIN();

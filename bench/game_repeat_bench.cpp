// Repeated scenery's frame update over an area-1 grid (26 x 26 blocks) with
// 8 kinds of 2048 grid placements each (about 24 placements a block): a
// frame in the same block, a frame one block east or west (5 blocks handed
// out) and a frame after a jump (25 blocks).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>

#include "dunmoss/files/fileio.h"
#include "dunmoss/maths/trig.h"
#include "dunmoss/runtime/alloc.h"
#include "dunmoss/runtime/symbols.h"
#include "dunmoss/scene/view.h"
#include "dunmoss/scene/view_draw.h"
#include "dunmoss/world/objects.h"
#include "dunmoss/world/world.h"
#include "sim/objects/a_mobile.h"
#include "sim/scenery/repeat_local.h"
#include "sim/common/game_setup.h"
#include "sim/common/geometry.h"

namespace {

// Measures update_repeat_objects while the viewer alternates between two columns of one block row.
// Set-up runs once and leaves the kinds attached, with their locations handed to the block grid.
// The benchmarks differ just in the pair of columns they pass to the shared loop, which moves the
// viewer, runs the update and flips. The grid and view_state are global, so a run starts from
// where the one before left them.
constexpr int KINDS = 8;
constexpr int32_t PER_KIND = 2048;

ShapeLOD bench_shape{};  // no geometry: the view keeps no element for it

bool set_up() {
    static const bool ready = [] {
        namespace fs = std::filesystem;
        const fs::path dir = fs::temp_directory_path() / "vortak_bench_repeat";
        fs::create_directories(dir);
        std::ofstream(dir / "obj_list.dat") << "\"OBJECT_LIST\" 0\n";
        std::ofstream(dir / "grthreat.dat") << "\"GR_THREAT_LIST\" 0\n";
        block_alloc_setup();
        setup_symbols();
        setup_symbol_t();
        setup_trig_tables();
        fileio_setup();
        // Set after fileio_setup and before setup_objects, so that the tables written above can be
        // found through it.
        data_path = fileio_new_path((dir.string() + "/").c_str(), nullptr);
        setup_objects();
        setup_world();
        build_random_table();
        init_view();
        init_a_world_class();
        init_a_mobile_class();
        init_repeat_class();
        setup_repeat_blocks(1);
        for (int k = 0; k < KINDS; ++k) {
            const int32_t id = new_object(class_repeat);
            RepeatData* data = repeat_data(id);
            // All three point at the one empty shape, so no geometry is added whichever is in use.
            // The objects hold its address, so it has to outlive them.
            data->amobile.mobile.world.shape = data->normal_shape = data->dead_shape = &bench_shape;
            object_strength(data->amobile.mobile.world) = 100;
            attach_object(id);
            List* list = list_new();
            make_random_locations(list, PER_KIND);
            normal_inform_blocks_about_object(id, list);
            free_location_list(list);
        }
        clusters_placed = 1;
        return true;
    }();
    return ready;
}

// Puts the viewer in the middle of a block, half a block from its edges, so that the block it is
// in is never in doubt.
void view_from_block(int32_t column, int32_t row) {
    const RepeatGrid& g = repeat_grid();
    view_state.viewer_position =
        Vector{g.x_origin + column * REPEAT_BLOCK_SIZE + REPEAT_BLOCK_SIZE / 2, 0,
               g.z_origin + row * REPEAT_BLOCK_SIZE + REPEAT_BLOCK_SIZE / 2};
}

void frames(benchmark::State& state, int32_t first_column, int32_t second_column) {
    set_up();
    bool flip = false;
    for (auto _ : state) {
        view_from_block(flip ? second_column : first_column, 12);
        update_repeat_objects();
        flip = !flip;
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_RepeatFrameSameBlock(benchmark::State& state) { frames(state, 12, 12); }
void BM_RepeatFrameOneBlockStep(benchmark::State& state) { frames(state, 12, 13); }
// Columns 4 and 20 are 16 apart, so the 5 x 5 areas of blocks round them have none in common.
void BM_RepeatFrameJump(benchmark::State& state) { frames(state, 4, 20); }

}  // namespace

BENCHMARK(BM_RepeatFrameSameBlock);
BENCHMARK(BM_RepeatFrameOneBlockStep);
BENCHMARK(BM_RepeatFrameJump);
BENCHMARK_MAIN();

// Drawing a field of demo objects through the world's draw pass (detail
// level choice per object), draw_view and the software renderer at
// 640 x 480, on the platform double's in-memory display: 1,000 attached
// objects of the demo shapes, with the demo world file's when it is there.
// The shapes are read from data/shapes of the source tree (VORTAK_DATA_DIR
// overrides the data directory); run `shapetool demo` first (the build does).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench/bench_support.h"
#include "dunmoss/files/fileio.h"
#include "dunmoss/render_soft/soft_driver.h"
#include "dunmoss/scene/pipeline.h"
#include "dunmoss/runtime/alloc.h"
#include "dunmoss/world/worldfile.h"
#include "tools/demoworld/world_scene.h"
#include "tools/worldkit/demo_classes.h"

void register_program_drivers() {
    soft_register_driver();
}

namespace {

// The data directory: $VORTAK_DATA_DIR, else data/ of the tree the program
// was built in (build/<config>/bench/ lies three levels below it).
std::string data_directory() {
    if (const char* dir = std::getenv("VORTAK_DATA_DIR")) return std::string(dir) + "/";
    std::error_code error;
    const std::filesystem::path exe = std::filesystem::canonical("/proc/self/exe", error);
    return (exe.parent_path().parent_path().parent_path().parent_path() / "data").string() + "/";
}

// Objects are drawn from the viewer's place at the field's front edge; the
// second argument turns the viewer a little each frame (0: never).
void BM_world_frame(benchmark::State& state) {
    const bench::Screen screen(640, 480);
    if (!bench::have_display(state, screen.ready())) return;
    select_texture_modes(2, 4);
    set_render_flag(RENDER_FLAG_PERSPECTIVE, 0);
    fileio_setup();
    demoworld::set_up_world_engine(worldkit::make_demo_classes);
    const std::string data = data_directory();
    FilePath* shapes = demoworld::use_shape_directory(data + "shapes/");
    if (shapes == nullptr || !std::filesystem::exists(data + "shapes/crate.FSB")) {
        state.SkipWithError("no demo shapes (run shapetool demo)");
        return;
    }
    FilePath* data_path = fileio_new_path(data.c_str(), nullptr);
    if (std::filesystem::exists(data + "demo.wld")) {
        List* loaded = list_new();
        load_worldfile(data_path, "demo.wld", loaded);
        for (const ListNode* n = loaded->next; n != loaded; n = n->next) attach_object(static_cast<int32_t>(n->item));
        list_free(loaded);
    }
    demoworld::fill_field(static_cast<int32_t>(state.range(0)));
    const int32_t turn = static_cast<int32_t>(state.range(1));
    int32_t frame = 0;
    for (auto _ : state) {
        Matrix m = identity_matrix;
        matrix_from_angles(&m, {300, (frame++ % 16) * turn, 0});
        move_viewer({0, demoworld::EYE_HEIGHT, 0}, &m);
        demoworld::draw_world_frame();
        show_frame();
    }
    state.counters["objects"] = static_cast<double>(list_count(world_list()));
    state.SetItemsProcessed(state.iterations());
    kill_all_objects();
    clear_view();
    release_shapes();
    fileio_free_path(data_path);
    fileio_free_path(shapes);
}
BENCHMARK(BM_world_frame)->Args({1000, 0})->Args({1000, 200})->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    block_alloc_setup();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

// The GUI frame on the front end's main screen, 640 x 480 through the
// software renderer (display double), from the demo data: a frame that
// redraws the whole screen, and one with nothing to redraw. Run from the
// repository (or name the data tree in VORTAK_DATA) after the demo_data
// target.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>

#include "bench/bench_support.h"
#include "dunmoss/files/fileio.h"
#include "dunmoss/gui/gui.h"
#include "dunmoss/gui/widgets.h"
#include "dunmoss/runtime/symbols.h"
#include "dunmoss/sound/sstage.h"
#include "dunmoss/world/objects.h"
#include "dunmoss/world/world.h"
#include "sim/screens/gui_controller.h"
#include "sim/shell/game_modes.h"
#include "sim/common/game_setup.h"
#include "sim/shell/game_startup.h"

namespace {

constexpr int W = 640, H = 480;

// The front end as start-up brings it up, less the parts that are not GUI.
bool set_up_front_end() {
    if (fileio_setup() != 1) return false;
    setup_symbols();
    setup_symbol_t();
    setup_objects();
    setup_world();
    setup_data_directories();
    init_global_lists();
    load_fonts();
    sstage_init();
    sstage_open();
    sstage_set_sample_dir(wavs_path);
    init_GUI_core_classes();
    init_GUI_widget_classes();
    init_GUI_Controller_class();
    init_guianim_list();
    gui_front_buffer_mode = 0;
    return init_gui() == 1;
}

void BM_gui_frame_maingui(benchmark::State& state) {
    static const char* data = std::getenv("VORTAK_DATA");
    static const bool in_data = chdir(data != nullptr ? data : "data") == 0;
    soft_screen::go_headless();
    // One screen and one front end for every run: the classes are made once.
    static auto* screen = new bench::Screen(W, H);
    if (!bench::have_display(state, screen->ready())) return;
    static const bool front_end = in_data && set_up_front_end();
    if (!front_end) {
        state.SkipWithError("no demo data (build demo_data; run from the repository or set VORTAK_DATA)");
        return;
    }
    const bool whole = state.range(0) != 0;
    gui_frame();
    for (auto _ : state) {
        if (whole) GUI_update_all();
        gui_frame();
    }
    state.SetLabel(whole ? "whole screen redrawn" : "nothing to redraw");
}
BENCHMARK(BM_gui_frame_maingui)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

}  // namespace
BENCHMARK_MAIN();

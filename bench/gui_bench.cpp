// One GUI frame (lock ... unlock) on a 640x480 screen of 60 regions, each
// showing a colour swatch, composed on the memory driver: a full redraw
// after a screen change, one 64x64 region changed, and an idle frame; each
// with and without front-buffer mode.
#include <benchmark/benchmark.h>

#include <string>

#include "dunmoss/files/fileio.h"
#include "dunmoss/graphics/surface.h"
#include "dunmoss/gui/gui.h"
#include "dunmoss/maths/trig.h"
#include "dunmoss/runtime/alloc.h"
#include "dunmoss/runtime/symbols.h"
#include "tests/support/gui_swatch.h"
#include "tools/imagekit/memory_driver.h"

namespace {

// Times GUI frames against a screen that is generated as text, written to a temporary file and
// loaded through the GUI's own loader. set_up does this once per process and hands out the object
// ids kept here; the benchmarks share those objects and differ in what they send before each call
// of frame. Since the front-buffer mode and the current screen carry over from one benchmark to
// the next, each sets the mode itself and makes its own screen change.
struct Gui {
    int32_t manager;
    int32_t screen;
    int32_t other;
    int32_t small;  // a 64x64 region
};

// Sends the manager the six messages of one frame, in this order, with the drawing between lock
// and unlock. The symbols are looked up on the first call and kept, so set_up must have run
// setup_symbols by then.
void frame(int32_t manager) {
    static const Symbol* const steps[] = {getsym("lock"), getsym("update"), getsym("GUI_construction"),
                                          getsym("draw"), getsym("GUI_tidy"), getsym("unlock")};
    for (const Symbol* s : steps) send1(manager, s);
}

// 60 regions on one screen: a 10 x 5 grid of 64x64 swatches and ten larger
// overlapping panels, some transparent.
std::string screen_file() {
    // The root region has a swatch of its own behind the others; "other" is an empty region of the
    // same size that serves only as the screen to change to and from.
    std::string text = "KVRPC 5\nsRegion screen (:area 0 0 640 480 :graphic Swatch s0 (:area 6 0 640 480))\n"
                       "sRegion other (:area 0 0 640 480)\n";
    int n = 0;
    for (int row = 0; row < 5; ++row) {
        for (int col = 0; col < 10; ++col, ++n) {
            const std::string name = "r" + std::to_string(n);
            // Region n = 12 is row 1, column 2, so its area is 128 96 64 64. set_up picks "r12" by
            // name, so a change to the grid's columns moves the region that BM_OneRegionChanged
            // redraws.
            text += "sRegion " + name + " (:parent screen :area " + std::to_string(col * 64) + " " +
                    std::to_string(row * 96) + " 64 64 :graphic Swatch g" + name + " (:area " +
                    std::to_string(n) + " 0 64 64))\n";
        }
    }
    // Numbering goes on from the grid, giving r50 to r58; those with odd p are transparent. Panels
    // 0 to 2 each span the whole of r12, so the region redrawn alone is one that others overlap.
    for (int p = 0; p < 9; ++p, ++n) {
        const std::string name = "r" + std::to_string(n);
        text += "sRegion " + name + " (:parent screen :area " + std::to_string(p * 60) + " " +
                std::to_string(40 + p * 20) + " 200 120 " + (p % 2 ? ":trans " : "") + ":graphic Swatch g" + name +
                " (:area " + std::to_string(p) + " 0 200 120))\n";
    }
    return text + "Paths 0 1\n";
}

Gui set_up() {
    static const Gui gui = [] {
        block_alloc_setup();
        setup_symbols();
        setup_symbol_t();
        setup_trig_tables();
        imagekit::install_memory_driver();
        init_surface_list();
        graphics_state.config.width = 640;
        graphics_state.config.height = 480;
        // The driver must both report the capability and have a hook for the mode; this hook
        // accepts whatever is asked by returning it.
        graphics_state.capability_flags |= GFX_CAP_FRONT_BUFFER;
        graphics_ops.set_front_buffer_mode = [](int on) { return on; };
        // The surface stands in for the display: it becomes the render target, and the clip window
        // covers it with inclusive bounds, 0 to 639 and 0 to 479.
        sSurface* screen = create_surface(0, 640, 480, 0, 0, nullptr, nullptr);
        graphics_state.driver_kept->render_target = screen;
        set_clip_window_2d(0, 639, 0, 479);
        fileio_setup();
        setup_objects();
        setup_world();
        init_GUI_core_classes();
        gui_swatch::make_swatch_class();
        const std::string file = "/tmp/vortak_gui_bench.gui";
        FILE* out = std::fopen(file.c_str(), "wb");
        const std::string text = screen_file();
        std::fwrite(text.data(), 1, text.size(), out);
        // Closing flushes the buffered text to disk, which has to happen before GUI_load reads the
        // file.
        std::fclose(out);
        FilePath* tmp = fileio_new_path("/tmp/", nullptr);
        Gui made{new_object(class_gui_manager), 0, 0, 0};
        send3(made.manager, getsym("GUI_load"), reinterpret_cast<intptr_t>("vortak_gui_bench.gui"),
              reinterpret_cast<intptr_t>(tmp));
        fileio_free_path(tmp);  // what was loaded keeps its own copy
        // The ids can be looked up only after the load, and the names must match those that
        // screen_file writes.
        made.screen = gui_named_object("screen");
        made.other = gui_named_object("other");
        made.small = gui_named_object("r12");
        send1(made.screen, gui_msg.GUI_enter);
        return made;
    }();
    return gui;
}

// Shows the screen afresh: the other screen first, then this one, with the
// previous one deactivated so the change clears and posts everything.
void change_screen(const Gui& gui, int32_t to, int32_t from) {
    send2(gui.manager, gui_msg.deactivate, from);
    send2(gui.manager, gui_msg.activate, to);
    send2(gui.manager, gui_msg.GUI_set_current_screen, to);
}

void BM_FullRedraw(benchmark::State& state) {
    const Gui gui = set_up();
    gui_front_buffer_mode = static_cast<int32_t>(state.range(0));
    bool on_screen = false;
    for (auto _ : state) {
        // The first iteration shows "screen", the second "other", and so on, so the reported time
        // is a mean over the full screen and the empty one.
        change_screen(gui, on_screen ? gui.other : gui.screen, on_screen ? gui.screen : gui.other);
        on_screen = !on_screen;
        frame(gui.manager);
    }
}
BENCHMARK(BM_FullRedraw)->Arg(0)->Arg(1);

void BM_OneRegionChanged(benchmark::State& state) {
    const Gui gui = set_up();
    gui_front_buffer_mode = static_cast<int32_t>(state.range(0));
    change_screen(gui, gui.screen, gui.other);
    // These untimed frames take the cost of the screen change, leaving the loop with only the one
    // region to redraw.
    frame(gui.manager);
    frame(gui.manager);
    for (auto _ : state) {
        send1(gui.small, gui_msg.GUI_redraw);
        frame(gui.manager);
    }
}
BENCHMARK(BM_OneRegionChanged)->Arg(0)->Arg(1);

void BM_Idle(benchmark::State& state) {
    const Gui gui = set_up();
    gui_front_buffer_mode = static_cast<int32_t>(state.range(0));
    change_screen(gui, gui.screen, gui.other);
    frame(gui.manager);
    frame(gui.manager);
    // Nothing is sent between frames, so this is the base cost to subtract from the other two
    // results.
    for (auto _ : state) frame(gui.manager);
}
BENCHMARK(BM_Idle)->Arg(0)->Arg(1);

}  // namespace

BENCHMARK_MAIN();

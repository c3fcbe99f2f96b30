// One GUI frame of a busy 640x480 screen on the memory driver: a 200-line
// list box scrolled one line per frame by its scroller, ten playing
// animations, a tool tip over a button and the cursor moving across the
// screen every frame.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "dunmoss/app/app_window.h"
#include "dunmoss/files/fileio.h"
#include "dunmoss/graphics/font.h"
#include "dunmoss/graphics/surface.h"
#include "dunmoss/gui/gui.h"
#include "dunmoss/gui/widgets.h"
#include "dunmoss/image/image.h"
#include "dunmoss/input/device_io.h"
#include "dunmoss/maths/trig.h"
#include "dunmoss/runtime/alloc.h"
#include "dunmoss/runtime/clock.h"
#include "dunmoss/runtime/symbols.h"
#include "tools/fontbuild/ufn_writer.h"
#include "tools/imagekit/bytes.h"
#include "tools/imagekit/memory_driver.h"
#include "tools/imagekit/pcx_write.h"

// Times the messages a GUI manager gets in one frame, using pictures, a font and a GUI description
// that the code generates itself. write_files puts those inputs in a temporary directory, set_up
// builds the engine state and loads them once, and BM_BusyScreenFrame feeds in pointer and
// scroller changes before each call of frame. The GUI objects live on between runs of the
// benchmark, so a later run starts from the state the earlier one left. No driver is registered
// here, as set_up installs the memory driver directly.
void register_program_drivers() {}
MainWindowState main_window = {};

namespace {

// bar stays 0 until the GUI file is loaded, because the scroller is found by its name.
struct Busy {
    int32_t manager, mouse, bar;
};

void write_files(const std::string& dir) {
    imagekit::Picture strip(128, 32);
    for (int y = 0; y < 32; ++y) {
        // x / 32 is the animation frame, so blue steps through 0, 60, 120 and 180 across the four
        // frames. Red and green peak at 254 and 248, which still fit a byte.
        for (int x = 0; x < 128; ++x) strip.at(x, y) = {uint8_t(x * 2), uint8_t(y * 8), uint8_t(x / 32 * 60), 255};
    }
    imagekit::save_bytes(dir + "/spin.pcx", imagekit::write_pcx(strip));
    imagekit::Picture panel(300, 400, {40, 60, 90, 255});
    imagekit::save_bytes(dir + "/panel.pcx", imagekit::write_pcx(panel));
    imagekit::Picture row(292, 16, {200, 180, 40, 255});
    imagekit::save_bytes(dir + "/row.pcx", imagekit::write_pcx(row));
    ufn::Font font;
    for (int code = 32; code < 127; ++code) {
        // The vector needs 8 x 6 = 48 entries, so a new glyph size must change it too.
        font.glyphs.push_back(ufn::glyph_1bit(static_cast<uint16_t>(code), 8, 6, 0, std::vector<uint8_t>(48, 1)));
    }
    ufn::write_file(dir + "/benchfont.ufn", font);
    // The numbers depend on each other: the knob's finish of 384 is the bar's height of 400 less
    // the knob's 16.
    std::string gui = "KVRPC 5\nFont f (:file benchfont)\n"
                      "sToolTip tip (:area 0 0 1 1 :font f :delay 0 :tip_colour 255 40 40 40)\n"
                      "sRegion main (:area 0 0 640 480 :active_area)\n"
                      "sButton tipped (:area 600 440 40 40 :parent main :active_area :tip tip A_tip_for_the_bench)\n"
                      "Scroller bar (:area 320 40 16 400 :parent main :active_area :start 0 0 :finish 0 384 "
                      ":max_pos 1 :slider Bitmap knob (:area 0 0 16 16 :file row.pcx))\n"
                      "sListBox list (:area 10 40 300 400 :parent main :font f :scroller bar "
                      ":internal_area 4 4 292 392 :item_height 16 :indent 4 2 "
                      ":selected_graphic Bitmap sel (:area 0 0 292 16 :file row.pcx) "
                      ":graphic Bitmap panel (:area 0 0 300 400 :file panel.pcx))\n";
    // Two rows of five, each animation with its own delay: number 7 lands at 460, 90 with delay
    // 59.
    for (int i = 0; i < 10; ++i) {
        const std::string n = std::to_string(i);
        gui += "sRegion spin" + n + " (:area " + std::to_string(360 + (i % 5) * 50) + " " +
               std::to_string(40 + (i / 5) * 50) + " 32 32 :parent main :graphic Animation a" + n +
               " (:area 0 0 32 32 :file spin.pcx :anim_area 0 0 128 32 :delay " + std::to_string(10 + i * 7) +
               " :loop))\n";
    }
    gui += "Paths 0 1\n";
    imagekit::save_bytes(dir + "/busy.gui", imagekit::Bytes(gui.begin(), gui.end()));
}

// The symbols are looked up on the first call and kept, so setup_symbols must have run by then.
// The order of the array is the order of the frame's phases.
void frame(int32_t manager) {
    static const Symbol* const steps[] = {getsym("lock"), getsym("update"), getsym("GUI_construction"),
                                          getsym("draw"), getsym("GUI_tidy"), getsym("unlock")};
    for (const Symbol* s : steps) send1(manager, s);
}

Busy set_up() {
    // The static initialiser runs once, however often the benchmark function is called again with
    // another iteration count.
    static const Busy busy = [] {
        block_alloc_setup();
        setup_symbols();
        setup_symbol_t();
        setup_trig_tables();
        imagekit::install_memory_driver();
        init_surface_list();
        init_image_buffers();
        graphics_state.config.width = 640;
        graphics_state.config.height = 480;
        // Goes through driver_kept, so the driver must already be installed.
        graphics_state.driver_kept->render_target = create_surface(0, 640, 480, 0, 0, nullptr, nullptr);
        set_clip_window_2d(0, 639, 0, 479);
        fileio_setup();
        const std::string dir = (std::filesystem::temp_directory_path() / "vortak_widgets_bench").string();
        std::filesystem::create_directories(dir);
        write_files(dir);
        FilePath* path = fileio_new_path(dir.c_str(), nullptr);
        setup_fonts(path);
        setup_objects();
        setup_world();
        init_GUI_core_classes();
        init_GUI_widget_classes();
        init_guianim_list();
        // All four directories share one FilePath, which must therefore outlive the GUI.
        gui_files_dir = gui_fonts_dir = gui_bitmaps_dir = gui_animations_dir = path;
        Busy made{new_object(class_gui_manager), new_object(class_mouse), 0};
        send2(made.manager, gui_msg.dbattach, made.mouse);
        send3(made.manager, getsym("GUI_load"), reinterpret_cast<intptr_t>("busy.gui"), 0);
        const int32_t list = gui_named_object("list");
        for (int i = 0; i < 200; ++i) {
            // The string dies at the end of each pass, so its pointer is good only during the
            // send.
            const std::string line = "Line " + std::to_string(i) + " of the busy list";
            send2(list, getsym("GUI_add_item"), reinterpret_cast<intptr_t>(line.c_str()));
        }
        const int32_t main_region = gui_named_object("main");
        send2(made.manager, gui_msg.activate, main_region);
        send2(made.manager, gui_msg.GUI_set_current_screen, main_region);
        send1(main_region, gui_msg.GUI_enter);
        made.bar = gui_named_object("bar");
        mouse_window_message(0x0006, 1, 0);  // activated
        return made;
    }();
    return busy;
}

void BM_BusyScreenFrame(benchmark::State& state) {
    const Busy busy = set_up();
    gui_frame_ms = 30;
    int step = 0;
    for (auto _ : state) {
        // The pointer sweeps the bottom row and rests on the tipped button.
        const int x = (step * 7) % 640, y = 460;
        // y goes in the upper 16 bits and x in the lower. On the first sweep steps 86 to 91 (x 602
        // to 637) fall on the button.
        mouse_window_message(0x0200, 0, (static_cast<intptr_t>(y) << 16) | x);
        // A reply of 0 sends the scroller back to position 0, so scrolling goes on for any number
        // of iterations. These symbol lookups are part of the timed work.
        if (send2(busy.bar, getsym("GUI_change"), 1) == 0) send2(busy.bar, getsym("GUI_set_pos"), 0);
        // Game time moves by a fixed step, however long the frame really took.
        game_time += 3;
        frame(busy.manager);
        ++step;
    }
}
BENCHMARK(BM_BusyScreenFrame);

}  // namespace

BENCHMARK_MAIN();

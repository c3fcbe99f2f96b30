// GUI definition files from outside: any bytes loaded by a manager with the
// core GUI classes either load or end in one of the toolkit's fatal
// messages, with the widget classes too. What loaded is attached, started as a screen and run through
// GUI frames with mouse input, then deleted, all within bounds. This
// reaches the GUI's own body capture, nested definitions, action lists and
// key readers, which the world-file target does not.
//
// The fatal exit is replaced here, as in the world-file target: `stop`
// throws back to the fuzzer.
#include <cstdint>

#include "dunmoss/gui/gui.h"
#include "dunmoss/gui/gui_manager.h"
#include "dunmoss/gui/widgets.h"
#include "dunmoss/runtime/fatal.h"
#include "dunmoss/runtime/symbols.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

struct GuiStopped {};

fuzz::Files set_up() {
    fuzz::Files files = fuzz::set_up_symbols_and_files("gui");
    imagekit::install_memory_driver();
    init_surface_list();
    graphics_state.config.width = 320;
    graphics_state.config.height = 240;
    setup_objects();
    setup_world();
    init_GUI_core_classes();
    init_GUI_widget_classes();
    init_guianim_list();
    gui_files_dir = gui_fonts_dir = gui_sounds_dir = files.path;
    gui_bitmaps_dir = gui_animations_dir = files.path;
    mark_object_ids();
    return files;
}

void frame(int32_t manager) {
    for (const char* m : {"lock", "update", "GUI_construction", "draw", "GUI_tidy", "unlock"}) {
        send1(manager, getsym(m));
    }
}

// Starts the first region the file made as the screen and feeds it a click.
void run(int32_t manager, int32_t mouse) {
    const GuiManagerData* m = gui_manager_data(manager);
    int32_t screen = 0;
    for (ListNode* n = m->db.members->next; n != m->db.members && screen == 0; n = n->next) {
        const auto id = static_cast<int32_t>(n->item);
        const ObjectRecord* record = object_record(id);
        if (record != nullptr && (record->object_class == class_sregion || record->object_class == class_screen)) {
            screen = id;
        }
    }
    if (screen == 0) return;
    send2(manager, gui_msg.activate, screen);
    send1(screen, gui_msg.GUI_enter);
    send2(manager, gui_msg.GUI_set_current_screen, screen);
    frame(manager);
    frame(manager);
    for (const int32_t message : {512, 513, 512, 514, 515}) {
        GuiEvent e{message, 20, 20, 0};
        send2(mouse, gui_msg.GUI_handle_event, reinterpret_cast<intptr_t>(&e));
    }
    frame(manager);
    frame(manager);
}

}  // namespace

void add_exit_handler(ExitHandler) {}
void stop(const char*, ...) { throw GuiStopped{}; }
void stop_titled(const char*, const char*, ...) { throw GuiStopped{}; }
int message_box(int, const char*, const char*, ...) { return 1; }
void debug_trace(const char*, const char*, ...) {}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const fuzz::Files files = set_up();
    if (!fuzz::write_file(files.dir + "in.gui", data, size)) return 0;
    const int32_t manager = new_object(class_gui_manager);
    const int32_t mouse = new_object(class_mouse);
    send2(manager, gui_msg.dbattach, mouse);
    try {
        send3(manager, getsym("GUI_load"), reinterpret_cast<intptr_t>("in.gui"), 0);
        run(manager, mouse);
    } catch (const GuiStopped&) {
        // Objects read before the fault stay; they are deleted below.
    }
    send1(mouse, gui_msg.kill);
    delete_objects_above_mark();
    return 0;
}

// GUI definition files from outside with the game's front-end pieces: click
// regions, drag items, drop slots and areas, text windows and map pictures
// on the planner's and duty screens. Any bytes load or end in a fatal
// message; what loaded is started as a screen and run through GUI frames
// with a click, a drag and a release, then deleted, all within bounds.
//
// The fatal exit is replaced: `stop` throws back to the fuzzer.
#include <cstdint>
#include <string>

#include "dunmoss/gui/gui.h"
#include "dunmoss/gui/gui_manager.h"
#include "dunmoss/gui/widgets.h"
#include "dunmoss/input/device_io.h"
#include "dunmoss/runtime/fatal.h"
#include "dunmoss/runtime/symbols.h"
#include "sim/campaign/dutygui_placeholder.h"
#include "sim/common/game_setup.h"
#include "sim/dragdrop/dragdrop.h"
#include "sim/missions/mplangui_placeholder.h"
#include "sim/screens/scrollbmp.h"
#include "sim/screens/textwin.h"
#include "tests/fuzz/fuzz_support.h"
#include "tools/fontbuild/ufn_writer.h"

namespace {

struct GuiStopped {};

sSurface* stand_in_tile(FilePath*, const char*) { return create_surface(0, 16, 16, 0, 0, nullptr, nullptr); }

fuzz::Files set_up() {
    fuzz::Files files = fuzz::set_up_symbols_and_files("shell_gui_pieces");
    imagekit::install_memory_driver();
    init_surface_list();
    graphics_state.config.width = 320;
    graphics_state.config.height = 240;
    setup_objects();
    setup_world();
    init_GUI_core_classes();
    init_GUI_widget_classes();
    init_guianim_list();
    init_MplanGUI_class();
    init_DutyGUI_class();
    init_drag_class();
    init_drop_class();
    init_droparea_class();
    init_clickregion_class();
    init_TextWin_class();
    init_Scrollbmp_class();
    gui_files_dir = gui_fonts_dir = gui_sounds_dir = files.path;
    gui_bitmaps_dir = gui_animations_dir = files.path;
    data_path = files.path;
    map_picture_load = stand_in_tile;
    const std::string map = "2 2 64 64 \"a\" \"b\" \"c\" \"d\" 5 0 0 100 100 \"o\"\n";
    fuzz::write_file(files.dir + "m.dat", map.data(), map.size());
    const std::string text = "some words to break\nand more words\n";
    fuzz::write_file(files.dir + "t.txt", text.data(), text.size());
    read_mission_text({"a paragraph of words", "", "another"});
    ufn::Font font;
    for (int code = 32; code < 127; ++code) {
        font.glyphs.push_back(ufn::glyph_1bit(static_cast<uint16_t>(code), 4, 6, 0, std::vector<uint8_t>(24, 1)));
    }
    ufn::write_file(files.dir + "f.ufn", font);
    mark_object_ids();
    return files;
}

void frame(int32_t manager) {
    for (const char* m : {"lock", "update", "GUI_construction", "draw", "GUI_tidy", "unlock"}) {
        send1(manager, getsym(m));
    }
}

// Starts the first screen the file made and feeds it mouse input: a click,
// then a press, a drag across and a release.
void run(int32_t manager, int32_t mouse) {
    const GuiManagerData* m = gui_manager_data(manager);
    int32_t screen = 0;
    for (ListNode* n = m->db.members->next; n != m->db.members && screen == 0; n = n->next) {
        const auto id = static_cast<int32_t>(n->item);
        if (gui_is_kind_of(id, class_screen)) screen = id;
    }
    if (screen == 0) return;
    send2(manager, gui_msg.activate, screen);
    send1(screen, gui_msg.GUI_enter);
    send2(manager, gui_msg.GUI_set_current_screen, screen);
    frame(manager);
    frame(manager);
    const int32_t events[][3] = {{512, 20, 20}, {513, 20, 20}, {514, 20, 20}, {512, 30, 30}, {513, 30, 30},
                                 {512, 37, 30}, {512, 90, 60}, {514, 90, 60}, {512, 200, 100}};
    for (const auto& e : events) {
        GuiEvent event{e[0], e[1], e[2], 0};
        send2(mouse, gui_msg.GUI_handle_event, reinterpret_cast<intptr_t>(&event));
        if (e[0] != 512) frame(manager);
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

// The map picture's data file: any bytes are read or refused with the
// reader's fatal message; a map that is read is put on a screen and scrolled,
// zoomed and centred through every level, its tiles coming from a stand-in
// loader, all within bounds.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "dunmoss/app/app_window.h"
#include "dunmoss/graphics/surface.h"
#include "dunmoss/gui/gui.h"
#include "dunmoss/gui/gui_manager.h"
#include "dunmoss/gui/widgets.h"
#include "dunmoss/runtime/fatal.h"
#include "dunmoss/runtime/symbols.h"
#include "sim/common/game_setup.h"
#include "sim/missions/mplangui_placeholder.h"
#include "sim/screens/scrollbmp.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

// Each input is read twice. read_map_data parses it alone first, and the result must keep the tile
// and zoom limits. A fixed screen file, written once by set_up, then names the same in.dat, so
// GUI_load builds a live map that the zoom, scroll and centre messages drive. Both stages catch
// Stopped, so a fatal message ends only the current input.
struct Stopped {};

// Ignores the tile name, so a map may name any picture without a file for it having to exist.
sSurface* stand_in_tile(FilePath*, const char*) { return create_surface(0, 16, 16, 0, 0, nullptr, nullptr); }

fuzz::Files set_up() {
    fuzz::Files files = fuzz::set_up_symbols_and_files("shell_mapdata");
    imagekit::install_memory_driver();
    init_surface_list();
    graphics_state.config.width = 640;
    graphics_state.config.height = 480;
    setup_objects();
    setup_world();
    init_GUI_core_classes();
    init_GUI_widget_classes();
    init_MplanGUI_class();
    init_Scrollbmp_class();
    gui_files_dir = gui_bitmaps_dir = files.path;
    data_path = files.path;
    map_picture_load = stand_in_tile;
    // The numbers 460 37 128 128 are also the base and range of the centring points below, so
    // change both together.
    const std::string gui = "KVRPC 5\nMplanGUI screen (:area 0 0 640 480)\n"
                            "sRegion m (:parent screen :area 0 0 8 8 :active_area)\n"
                            "Scrollbmp map (:area 0 0 400 400 :Screen screen :MapData in.dat "
                            ":Easymap 460 37 128 128 m m m m m)\nPaths 0 1\n";
    fuzz::write_file(files.dir + "map.gui", gui.data(), gui.size());
    // Must follow the class setup: the delete after each input then spares whatever was made
    // before this mark.
    mark_object_ids();
    return files;
}

}  // namespace

void add_exit_handler(ExitHandler) {}
void stop(const char*, ...) { throw Stopped{}; }
void stop_titled(const char*, const char*, ...) { throw Stopped{}; }
int message_box(int, const char*, const char*, ...) { return 1; }
void debug_trace(const char*, const char*, ...) {}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const fuzz::Files files = set_up();
    if (!fuzz::write_file(files.dir + "in.dat", data, size)) return 0;
    MapData map;
    try {
        read_map_data(files.path, "in.dat", &map);
    } catch (const Stopped&) {
        return 0;
    }
    if (map.tiles.size() > MAP_MAX_TILES || map.max_zoom < 1 || map.max_zoom > MAP_MAX_ZOOM) std::abort();
    const int32_t manager = new_object(class_gui_manager);
    try {
        send3(manager, getsym("GUI_load"), reinterpret_cast<intptr_t>("map.gui"), 0);
        const int32_t bitmap = gui_named_object("map");
        for (int32_t kind : {2, 2, 2, 2, 2, 0, 3, 1, 3}) {
            send2(bitmap, getsym("zoom"), kind);
            for (int32_t direction = 0; direction < 4; ++direction) send2(bitmap, getsym("scroll"), direction);
            // Keeps the point inside the 128 by 128 Easymap area: kind 2 gives 460 + 74 = 534 and
            // 37 + 182 % 128 = 91.
            const int32_t point[2] = {460 + (kind * 37) % 128, 37 + (kind * 91) % 128};
            send2(bitmap, getsym("centre"), reinterpret_cast<intptr_t>(point));
            GuiRect rect{};
            send3(bitmap, getsym("zoom_area"), reinterpret_cast<intptr_t>(&rect), 0);
        }
    } catch (const Stopped&) {
    }
    // Also reached after a fatal message, so a half-loaded screen does not stay for the next
    // input.
    delete_objects_above_mark();
    return 0;
}

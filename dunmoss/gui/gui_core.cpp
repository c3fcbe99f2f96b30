// The core GUI classes, the message names the toolkit sends and the
// directories GUI objects load their files from.
#include "dunmoss/files/fileio.h"
#include "dunmoss/graphics/font.h"
#include "dunmoss/gui/gui.h"
#include "dunmoss/runtime/symbols.h"

GuiMessages gui_msg{};

FilePath* gui_files_dir = nullptr;
FilePath* gui_fonts_dir = nullptr;
FilePath* gui_sounds_dir = nullptr;
FilePath* gui_bitmaps_dir = nullptr;
FilePath* gui_animations_dir = nullptr;
FilePath* gui_videos_dir = nullptr;

namespace {

// The directory slots start as the current directory: the default path for
// files, fonts and sounds, a path straight on its root for pictures.
// The file layer keeps every path it made and frees them at its tidy-up.
FilePath* root_path() {
    FilePath* made = fileio_current_root != nullptr ? fileio_new_path("", fileio_current_root) : nullptr;
    return made != nullptr ? made : fileio_current_path;
}

void intern_messages() {
    GuiMessages& m = gui_msg;
#define GUI_MSG(name) m.name = getsym(#name)
    GUI_MSG(create); GUI_MSG(reset); GUI_MSG(destroy); GUI_MSG(remove); GUI_MSG(kill);
    GUI_MSG(file_read); GUI_MSG(fd_read); GUI_MSG(update); GUI_MSG(draw); GUI_MSG(lock);
    GUI_MSG(unlock); GUI_MSG(activate); GUI_MSG(deactivate); GUI_MSG(dbattach); GUI_MSG(dbdetach);
    GUI_MSG(GUI_manager); GUI_MSG(GUI_internal_object); GUI_MSG(GUI_load_event); GUI_MSG(GUI_do_action);
    GUI_MSG(GUI_remove_event); GUI_MSG(GUI_enter); GUI_MSG(GUI_exit); GUI_MSG(GUI_enable);
    GUI_MSG(GUI_disable); GUI_MSG(GUI_focus); GUI_MSG(GUI_unfocus); GUI_MSG(GUI_message);
    GUI_MSG(GUI_hit_test); GUI_MSG(GUI_handle_event); GUI_MSG(GUI_add_child); GUI_MSG(GUI_remove_child);
    GUI_MSG(GUI_graphic_load); GUI_MSG(GUI_graphic_update); GUI_MSG(GUI_graphic_free);
    GUI_MSG(GUI_draw_gui); GUI_MSG(GUI_get_area); GUI_MSG(GUI_redraw); GUI_MSG(GUI_set_text);
    GUI_MSG(GUI_make_layers); GUI_MSG(GUI_construction); GUI_MSG(GUI_graphic_direct);
    GUI_MSG(GUI_set_cursor); GUI_MSG(GUI_tip); GUI_MSG(GUI_register_layer); GUI_MSG(GUI_remove_layer);
    GUI_MSG(GUI_attach_update_struct); GUI_MSG(GUI_check_update); GUI_MSG(GUI_get_mouse);
    GUI_MSG(GUI_set_mouse); GUI_MSG(GUI_set_current_screen); GUI_MSG(GUI_mouse_clean);
    GUI_MSG(GUI_update_event); GUI_MSG(GUI_set_surface); GUI_MSG(GUI_sound_end); GUI_MSG(GUI_draw_text);
    GUI_MSG(GUI_get_size); GUI_MSG(GUI_reset_draw); GUI_MSG(GUI_play); GUI_MSG(GUI_multiple);
    GUI_MSG(GUI_graphic_reload_file);
#undef GUI_MSG
}

}  // namespace

int init_GUI_core_classes() {
    intern_messages();
    setup_database_classes();  // DataBase, Gui_DataBase
    setup_gui_manager_class();
    setup_gui_base_class();
    setup_mouse_class();
    setup_font_class();
    setup_sound_class();
    setup_graphic_class();
    setup_sregion_class();
    setup_stooltip_class();
    setup_fonts(fileio_current_path);
    gui_files_dir = gui_fonts_dir = gui_sounds_dir = fileio_current_path;
    gui_bitmaps_dir = gui_animations_dir = gui_videos_dir = root_path();
    return 1;
}

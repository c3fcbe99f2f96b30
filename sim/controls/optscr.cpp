// The options screen class Optscr and the opening of the screen.
#include "dunmoss/gui/gui.h"
#include "dunmoss/runtime/fatal.h"
#include "dunmoss/world/objects.h"
#include "sim/controls/controls_links.h"
#include "sim/controls/options_screen.h"
#include "sim/shell/user_config.h"

OptionsSnapshot options_snapshot{};

namespace {

void take_snapshot() {
    options_snapshot.selected_driver = selected_driver;
    options_snapshot.resolution = user_settings[CFG_RESOLUTION];
    options_snapshot.effects_detail = user_settings[CFG_EFFECTS_DETAIL];
    options_snapshot.texture_detail = user_settings[CFG_TEXTURE_DETAIL];
    pending_render_switches = render_switches;
    pending_display_settings.video_memory = user_settings[CFG_VIDEO_MEMORY];
    pending_display_settings.zbuffer = user_settings[CFG_ZBUFFER];
    pending_display_settings.fog = user_settings[CFG_FOG];
}

}  // namespace

int32_t options_screen() {
    take_snapshot();
    if (cockpit_panel_shown) return 0;
    switch (game_update) {
        case 1:
            send1(gui_named_object("optgui"), gui_msg.GUI_enter);
            options_snapshot.previous_mode = 1;
            break;
        case 2:
            options_snapshot.previous_mode = 2;
            mode_change_flag = 8;
            break;
        case 3:
        case 4:
        case 5: break;
        default: stop("options_screen: dodgy game update <%d>", static_cast<int>(game_update));
    }
    return 0;
}

void init_Optscr_class() {}

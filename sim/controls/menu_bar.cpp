// Around network play the main window's client area is set to the screen
// size. Our windows have no menu bar, so there is nothing to take away or
// put back: what remains is the window-size step.
#include "dunmoss/app/app_window.h"
#include "dunmoss/app/framework.h"
#include "platform/window.h"
#include "sim/controls/controls.h"

namespace {

constexpr int32_t SCREEN_FULL_FLAG = 0x2;

void fit_window_to_screen() {
    PlatWindow* const window = main_window.window;
    if (window == nullptr || (app_hooks.screen_config.screen_flags & SCREEN_FULL_FLAG) != 0) return;
    if (plat_is_maximised(window)) {
        plat_show_maximised(window);
        return;
    }
    plat_set_client_size(window, app_hooks.screen_config.width, app_hooks.screen_config.height);
    plat_set_topmost(window, false);
}

}  // namespace

void hide_menu_bar() { fit_window_to_screen(); }
void show_menu_bar() { fit_window_to_screen(); }

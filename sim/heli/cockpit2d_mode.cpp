// The 2D panel's screen mode: 640 x 480 x 16 while the player's helicopter
// is the viewer, when the driver offers it; otherwise the user's mode.
#include <cstring>

#include "dunmoss/graphics/graphics.h"
#include "dunmoss/runtime/fatal.h"
#include "dunmoss/runtime/lists.h"
#include "dunmoss/scene/graphics_setup.h"
#include "dunmoss/world/world.h"
#include "sim/common/mode_state.h"
#include "sim/common/user_config.h"
#include "sim/heli/cockpit2d.h"
#include "sim/heli/cockpit2d_local.h"

namespace {

// The panel's mode is offered by the driver (checked on entering) and has
// not been refused by a fall-back since.
bool panel_mode_valid = false;
// The panel's mode was put in force by us.
bool panel_mode_switched = false;
// The user's flight mode, put back when the panel's mode goes.
ScreenConfig user_mode{};

bool player_views() {
    const int32_t player = player_helicopter();
    return player != 0 && viewer_object() == player;
}

bool same_mode(const ScreenConfig& a, const ScreenConfig& b) {
    return a.width == b.width && a.height == b.height && a.depth == b.depth;
}

bool driver_offers(const ScreenConfig& c) {
    const GraphicsDriver* d = graphics_state.driver;
    if (d == nullptr || d->display_modes == nullptr) return false;
    for (ListNode* n = d->display_modes->next; n != d->display_modes; n = n->next) {
        const auto* m = reinterpret_cast<const DisplayMode*>(n->item);
        if (m->width == c.width && m->height == c.height && m->depth == c.depth) return true;
    }
    return false;
}

// 1 when the mode asked for is in force afterwards (not a fall-back).
bool switch_to(const ScreenConfig& config) {
    ScreenConfig copy = config;
    const bool ok = config_graphics(&copy) != 0 && graphics_state.requested_config_ok != 0;
    debug_trace("COCKPIT", "screen mode %dx%dx%d%s", config.width, config.height, config.depth,
                ok ? "" : " refused");
    return ok;
}

bool panel_mode_showing() {
    const ScreenConfig* panel = panel_pictures.screen_config;
    return panel_mode_switched && panel != nullptr && same_mode(graphics_state.config, *panel);
}

void use_panel_mode() {
    const ScreenConfig* panel = panel_pictures.screen_config;
    if (panel == nullptr || same_mode(graphics_state.config, *panel)) return;
    panel_mode_switched = switch_to(*panel);
    // The driver stayed in (or went back to) the mode in force: the panel
    // is drawn in the user's mode from now on.
    if (!panel_mode_switched) panel_mode_valid = false;
}

void use_user_mode() {
    panel_mode_switched = false;
    switch_to(user_mode);
}

}  // namespace

void enter_cockpit_screen_mode() {
    ScreenConfig* panel = panel_pictures.screen_config;
    panel_mode_valid = false;
    if (panel == nullptr) return;
    // The user's configuration; before the user's settings are read, the
    // mode in force.
    const ScreenConfig* user = get_sim_config();
    user_mode = user != nullptr ? *user : graphics_state.config;
    *panel = user_mode;
    panel->width = PANEL_WIDTH;
    panel->height = PANEL_HEIGHT;
    panel->depth = PANEL_DEPTH;
    panel_mode_valid = driver_offers(*panel);
    debug_trace("COCKPIT", "panel on, its mode %s", panel_mode_valid ? "offered" : "not offered");
    if (panel_mode_valid && player_views()) use_panel_mode();
}

void update_cockpit_screen_mode() {
    if (!panel_mode_valid) return;
    const bool showing = panel_mode_showing();
    if (player_views() && !showing) use_panel_mode();
    if (!player_views() && showing) use_user_mode();
}

void leave_cockpit_screen_mode() {
    debug_trace("COCKPIT", "panel off");
    if (panel_mode_showing()) use_user_mode();
    panel_mode_switched = false;
}

int32_t cockpit_screen_mode_in_use() { return panel_mode_showing() ? 1 : 0; }

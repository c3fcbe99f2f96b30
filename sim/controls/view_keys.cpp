// Zoom, the cockpit view states and their toggles, cameras, the head and
// the cockpit eye point, and the cockpit light and HUD keys.
#include <algorithm>
#include <climits>

#include "dunmoss/runtime/clock.h"
#include "dunmoss/runtime/fatal.h"
#include "dunmoss/runtime/symbols.h"
#include "dunmoss/world/objects.h"
#include "dunmoss/world/world.h"
#include "sim/controls/controls.h"
#include "sim/common/mode_state.h"
#include "sim/heli/hud.h"
#include "sim/heli/vortak.h"
#include "sim/heli/vortak_placeholder.h"
#include "sim/common/placeholder_log.h"
#include "sim/ai/ai_placeholder.h"
#include "sim/controls/key_handlers.h"
#include "sim/weapons/lens_flare.h"
#include "sim/heli/chasecam.h"
#include "sim/missions/mission_placeholder.h"
#include "sim/heli/vortak_views.h"

// Turns the view keys into changes of cockpit_view, of the key switches and of the active camera.
// The virtual cockpit, the split view and the 2D panel exclude each other, so a function that
// turns one on first turns the other two off. set_cockpit_view works with a numbered state, while
// the single toggle keys change the flags and leave that number alone. link_heli_views gives the
// helicopter code access to this shared state.
CockpitViewState cockpit_view{0, 0, 0, 0, INT_MIN, 0, 0, 0, COCKPIT_LIGHT_START, 0};

namespace {

// Returning early when the panel is hidden keeps each leave_cockpit_screen_mode paired with an
// earlier enter from show_panel.
void hide_panel() {
    if (!cockpit_panel_shown) return;
    cockpit_panel_shown = 0;
    leave_cockpit_screen_mode();
}

// Does not test whether the panel is already up; both callers do, so the screen mode is not
// entered twice.
void show_panel() {
    cockpit_panel_shown = 1;
    enter_cockpit_screen_mode();
}

void player_becomes_viewer() { send1(player_helicopter(), flight_msg.become_viewer); }

void clear_split_with_viewer() {
    cockpit_view.split_flag = 0;
    player_becomes_viewer();
}

void to_virtual_state() {
    hide_panel();
    clear_split_with_viewer();
    cockpit_view.virtual_flag = 1;
    cockpit_view.state = 1;
}

void to_split_state() {
    cockpit_view.virtual_flag = 0;
    hide_panel();
    send2(viewer_object(), getsym("move_head_symbol"), 4);
    cockpit_view.split_flag = 1;
    cockpit_view.state = 2;
}

void to_plain_state() { reset_cockpit_view(); }

Symbol* camera_message(const char* name) { return getsym(name); }

}  // namespace

// The player is made the viewer again only if the split view was on. The panel needs no test here
// because hide_panel has its own.
void reset_cockpit_view() {
    cockpit_view.virtual_flag = 0;
    if (cockpit_view.split_flag) clear_split_with_viewer();
    hide_panel();
    cockpit_view.state = 0;
}

// Modes 0 to 2 select a state and -1 steps through them: plain to virtual, virtual to split, split
// back to plain. Mode 3 shows the 2D panel and leaves the state number as it was. The request is
// ignored while something other than the player's helicopter is the viewer or the external view is
// on.
void set_cockpit_view(int32_t mode) {
    if (viewer_object() != player_helicopter() || camera_external_view == 1) return;
    const int32_t from = cockpit_view.state;
    if (mode == 1 || (mode == -1 && from == 0)) {
        to_virtual_state();
    } else if (mode == 2 || (mode == -1 && from == 1)) {
        to_split_state();
    } else if (mode == 0 || (mode == -1 && from == 2)) {
        to_plain_state();
    } else if (mode == 3) {
        cockpit_view.virtual_flag = 0;
        // The toggle can only switch off here, because the flag has just been found set.
        if (cockpit_view.split_flag) key_toggle_split_cockpit(0, 1);
        if (!cockpit_panel_shown) show_panel();
    }
}

// Mode 7 is refused in a network game, and mode 0 while the killer field holds -1. Without a key
// record for the helicopter the second test is skipped and the mode goes through.
void set_camera_mode(int32_t mode) {
    if (network_game_flag && mode == 7) return;
    const HeliKeyFields* const heli = heli_key_fields(player_helicopter());
    if (mode == 0 && heli != nullptr && *heli->killer == -1) return;
    send2(get_chasecam(), camera_message("camera_change_mode"), mode);
}

intptr_t key_toggle_cockpit(intptr_t argument, int32_t) {
    set_cockpit_view(static_cast<int32_t>(argument));
    return 0;
}

// Changes the flag only, unlike to_virtual_state, which also sets the state number. Switching off
// touches neither the panel nor the viewer.
intptr_t key_toggle_virtual_cockpit(intptr_t, int32_t) {
    if (cockpit_view.virtual_flag) {
        cockpit_view.virtual_flag = 0;
        return 0;
    }
    hide_panel();
    clear_split_with_viewer();
    cockpit_view.virtual_flag = 1;
    return 0;
}

intptr_t key_toggle_split_cockpit(intptr_t, int32_t) {
    if (cockpit_view.split_flag) {
        cockpit_view.split_flag = 0;
    } else {
        hide_panel();
        cockpit_view.virtual_flag = 0;
        cockpit_view.split_flag = 1;
    }
    // Needed in both directions, so it stands after the branches.
    player_becomes_viewer();
    return 0;
}

intptr_t key_toggle_2d_cockpit(intptr_t, int32_t) {
    if (cockpit_panel_shown) {
        hide_panel();
        return 0;
    }
    cockpit_view.virtual_flag = 0;
    clear_split_with_viewer();
    show_panel();
    return 0;
}

// An external camera gets a zoom message on every call, but the cockpit zoom moves one step per
// key press. Calls in frames 100, 101 and 102 step once, at 100; a call in frame 104 counts as a
// new press. Argument 1 lowers the level and others raise it, within 0 and COCKPIT_ZOOM_MAX.
intptr_t key_zoom(intptr_t argument, int32_t) {
    if (game_update != 2 && game_update != 5) return 0;
    const int32_t previous = cockpit_view.last_zoom_frame;
    // Stored before any return below, so a held key keeps extending its own run of frames and does
    // not step again on every second frame.
    cockpit_view.last_zoom_frame = clock_frames;
    if (chasecam_active || camera_external_view == 1) {
        send2(viewer_object(), flight_msg.zoom, argument);
        return 0;
    }
    // INT_MIN means that no zoom key has been handled yet, so the first call always counts as a
    // press.
    if (previous != INT_MIN && previous + 1 == clock_frames) return 0;  // still held
    const int32_t step = argument == 1 ? -1 : 1;
    cockpit_view.zoom_level = std::clamp(cockpit_view.zoom_level + step, 0, COCKPIT_ZOOM_MAX);
    return 0;
}

intptr_t key_move_head(intptr_t argument, int32_t) {
    return send2(viewer_object(), getsym("move_head_symbol"), argument);
}

intptr_t key_glance(intptr_t argument, int32_t state) {
    set_glance_view(static_cast<int32_t>(argument), state);
    return 0;
}

// The arguments come in pairs, 0 and 1 for x, 2 and 3 for y, 4 and 5 for z. The offsets are not
// limited here.
intptr_t key_eye_offset(intptr_t argument, int32_t) {
    switch (argument) {
        case 0: cockpit_view.eye_offset_x -= COCKPIT_EYE_STEP; break;
        case 1: cockpit_view.eye_offset_x += COCKPIT_EYE_STEP; break;
        case 2: cockpit_view.eye_offset_y += COCKPIT_EYE_STEP; break;
        case 3: cockpit_view.eye_offset_y -= COCKPIT_EYE_STEP; break;
        case 4: cockpit_view.eye_offset_z += COCKPIT_EYE_STEP; break;
        case 5: cockpit_view.eye_offset_z -= COCKPIT_EYE_STEP; break;
        default: break;
    }
    return 0;
}

intptr_t key_chase_cam(intptr_t argument, int32_t) {
    set_camera_mode(static_cast<int32_t>(argument));
    return 0;
}

intptr_t key_ir_chasecam(intptr_t, int32_t) {
    toggle_ir_chasecam();
    return 0;
}

intptr_t key_cessna_chase_cam(intptr_t, int32_t) {
    const int32_t camera = get_chasecam();
    send2(camera, camera_message("camera_change_mode"), 1);
    send2(camera, camera_message("chase_this"), last_ai_aircraft());
    debug_trace("CAMERA", "follows aircraft %d", last_ai_aircraft());
    return 0;
}

intptr_t key_new_drop_cam(intptr_t, int32_t) {
    send1(new_dropcam(), flight_msg.become_viewer);
    set_camera_mode(11);
    return 0;
}

intptr_t key_view_drop_cam(intptr_t, int32_t) {
    send1(get_dropcam(), flight_msg.become_viewer);
    set_camera_mode(11);
    return 0;
}

intptr_t key_move_drop_cam(intptr_t argument, int32_t) {
    move_dropcam(static_cast<int32_t>(argument));
    return 0;
}

intptr_t key_hud_brightness(intptr_t argument, int32_t) {
    change_hud_brightness(static_cast<int32_t>(argument));
    return 0;
}

intptr_t key_toggle_hud_vib(intptr_t, int32_t) {
    key_switches.hud_vibration = !key_switches.hud_vibration;
    return 0;
}

intptr_t key_toggle_light(intptr_t, int32_t) {
    cockpit_view.light_switch = !cockpit_view.light_switch;
    return 0;
}

intptr_t key_light_level(intptr_t argument, int32_t) {
    // The argument's sign gives the direction and its size the number of steps; the result stays
    // within 0 to 255.
    cockpit_view.light_level = std::clamp(
        cockpit_view.light_level + static_cast<int32_t>(argument) * COCKPIT_LIGHT_STEP, 0, 255);
    return 0;
}

intptr_t key_toggle_winglights(intptr_t, int32_t) {
    toggle_winglights();
    return 0;
}

intptr_t key_twod_hud(intptr_t, int32_t) {
    key_switches.flat_hud = !key_switches.flat_hud;
    return 0;
}

intptr_t key_three_df(intptr_t, int32_t) {
    key_switches.overlay_3d = !key_switches.overlay_3d;
    return 0;
}

intptr_t key_no_effect(intptr_t, int32_t) { return 0; }

void link_heli_views() {
    heli_view_links.set_cockpit_view = set_cockpit_view;
    // Reads the offsets anew on each call, so eye movements show without linking again. The light
    // switch and instant action flag below are shared by address for the same effect.
    heli_view_links.eye_offset = [](Vector& out) {
        out = {cockpit_view.eye_offset_x, cockpit_view.eye_offset_y, cockpit_view.eye_offset_z};
    };
    heli_view_links.cockpit_light = &cockpit_view.light_switch;
    heli_view_links.instant_action = &instant_action_flag;
}

// The panel is tested separately because it can be shown while the state number is still 0.
int cockpit_view_shown() { return cockpit_view.state != 0 || cockpit_panel_shown ? 1 : 0; }

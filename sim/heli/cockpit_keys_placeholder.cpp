// Stand-in for the player helicopter and cockpit module: its switches and
// the calls the keys make, recorded.
#include "sim/controls/placeholder_log.h"

// Answers the key handling's calls without doing their work: actions go into the log through
// placeholder_call as a name with its arguments, while the camera and helicopter queries read
// placeholder_world. What a query returns is therefore set by whoever fills placeholder_world, and
// an action changes none of the switches defined here.
int32_t cockpit_panel_shown = 0;
int32_t chasecam_active = 0;
int32_t camera_external_view = 0;
int32_t building_collisions = 1;
int32_t rotor_strikes = 1;

HeliKeyFields* heli_key_fields(int32_t helicopter) {
    PlaceholderWorld& w = placeholder_world;
    // Id 0 stands for no helicopter and gives null even while heli_id is itself 0, so an unset
    // world does not match.
    return helicopter != 0 && helicopter == w.heli_id ? &w.heli : nullptr;
}

int32_t get_chasecam() { return placeholder_world.chasecam; }
// Records the call but creates nothing: the id returned is the same one get_dropcam gives.
int32_t new_dropcam() {
    placeholder_call("new_dropcam");
    return placeholder_world.dropcam;
}
int32_t get_dropcam() { return placeholder_world.dropcam; }

void toggle_auto_pilot_state(int32_t mode) { placeholder_call("toggle_auto_pilot_state %d", mode); }
void toggle_engines(int32_t helicopter) { placeholder_call("toggle_engines %d", helicopter); }
// The fields pointer is ignored, so the record holds the id alone.
void set_engines_running(HeliKeyFields*, int32_t helicopter) {
    placeholder_call("set_engines_running %d", helicopter);
}
void change_burst_limit(int32_t step) { placeholder_call("change_burst_limit %d", step); }
void toggle_lobl_mode() { placeholder_call("toggle_lobl_mode"); }
// The third argument is left out of the record.
void dispense_chaff(int32_t helicopter, int32_t side, const int32_t*) {
    placeholder_call("dispense_chaff %d %d", helicopter, side);
}
void dispense_flare() { placeholder_call("dispense_flare"); }
void call_artillery_on_target(int32_t helicopter, int32_t argument) {
    placeholder_call("call_artillery_on_target %d %d", helicopter, argument);
}
void destroy_component(int32_t helicopter, int32_t component) {
    placeholder_call("destroy_component %d %d", helicopter, component);
}
void toggle_winglights() { placeholder_call("toggle_winglights"); }
void toggle_ir_chasecam() { placeholder_call("toggle_ir_chasecam"); }
void change_hud_brightness(int32_t brighter) { placeholder_call("change_hud_brightness %d", brighter); }
void move_dropcam(int32_t down) { placeholder_call("move_dropcam %d", down); }
void set_glance_view(int32_t glance, int32_t flag) { placeholder_call("set_glance_view %d %d", glance, flag); }
void enter_cockpit_screen_mode() { placeholder_call("enter_cockpit_screen_mode"); }
void leave_cockpit_screen_mode() { placeholder_call("leave_cockpit_screen_mode"); }

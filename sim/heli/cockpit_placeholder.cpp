// Stand-in until the module is built: class inits create nothing and
// answer success, set-ups succeed, queries and flags are 0.
#include "sim/shell/cockpit_placeholder.h"

// Lets the shell start up and run its flight frame without a working cockpit. Class inits report
// 1, set-up calls do nothing, and the frame steps log their names through placeholder_call so that
// their order can be followed. Drawing the horizon band is the one step with a real effect.
int init_chasecam_class() { return 1; }
int init_track_class() { return 1; }
int init_rotate_class() { return 1; }
int init_cockpit_class() { return 1; }
int init_vrtkwpns_class() { return 1; }
int init_sensor_class() { return 1; }
int init_head_class() { return 1; }
int init_gunner_class() { return 1; }
int init_dial_class() { return 1; }
int init_dropcam_class() { return 1; }

void init_hud() {}
void init_cockpit() {}
void init_scockpit() {}
void init_component_damage() {}
void init_frame_counter() {}
void free_frame_counter() {}
void new_read_heli_data() {}
void free_heli_data() {}
// init_hud is empty here, so it puts no colours in this table.
sColour hud_colour_table[HUD_COLOUR_COUNT];
int32_t cockpit_drawing_flag = 0;
int32_t cockpit_shape_reselect = 0;

void load_needle_shape() {}
#include "sim/controls/placeholder_log.h"
#include "sim/environment/horizon.h"

void clear_warning_lights() { placeholder_call("clear_warning_lights"); }
void draw_damage_status(int32_t component) { placeholder_call("draw_damage_status %d", component); }
void update_dials() { placeholder_call("update_dials"); }
void update_cockpit_screen_mode() { placeholder_call("update_cockpit_screen_mode"); }
void draw_blits() { placeholder_call("draw_blits"); }
void draw_artificial_horizon() { placeholder_call("draw_artificial_horizon"); }
void draw_cockpit_dials() { placeholder_call("draw_cockpit_dials"); }
void draw_scockpit_dials() { placeholder_call("draw_scockpit_dials"); }
void set_view_window() { placeholder_call("set_view_window"); }
void draw_view_background() {
    placeholder_call("draw_view_background");
    // The band is really drawn, after the call is logged, so the view still gets its background
    // before the objects.
    draw_horizon_band();
}
void draw_view_overlays() { placeholder_call("draw_view_overlays"); }
void draw_screen_overlays() { placeholder_call("draw_screen_overlays"); }
void update_ground_markers() { placeholder_call("update_ground_markers"); }
int32_t sensor_view_on = 0;
// Starts at 1, unlike the flags around it, so the outside world counts as visible.
int32_t sensor_world_visible = 1;
float get_sensor_zoom() {
    placeholder_call("get_sensor_zoom");
    // A neutral factor rather than 0; this query is also logged each time it is asked.
    return 1.0f;
}
int32_t hat_glance_option = 0;
int32_t ir_draw_routines = 0;
int32_t own_view_overlays = 0;

// Stand-ins for the cockpit, cameras, HUD, IR view and force feedback of the
// player's helicopter.
#include "sim/heli/vortak_placeholder.h"

#include <algorithm>
#include <cstddef>

#include "dunmoss/graphics/graphics.h"
#include "dunmoss/maths/matrix.h"
#include "dunmoss/maths/trig.h"
#include "dunmoss/runtime/fatal.h"
#include "dunmoss/runtime/clock.h"
#include "dunmoss/world/objects.h"
#include "dunmoss/world/world.h"
#include "sim/common/geometry.h"
#include "sim/common/mode_state.h"
#include "sim/common/placeholder_log.h"
#include "sim/common/flight_axes.h"
#include "sim/environment/view_detail.h"
#include "sim/terrain/terrain.h"

// Stand-in until the module is built: class inits create nothing and
// answer success, set-ups succeed, queries and flags are 0.
int init_dial_class() { return 1; }

void init_cockpit() {}
void init_scockpit() {}
int32_t cockpit_drawing_flag = 0;

void load_needle_shape() {}

void clear_warning_lights() { placeholder_call("clear_warning_lights"); }
void draw_damage_status(int32_t component) { placeholder_call("draw_damage_status %d", component); }
void update_dials() { placeholder_call("update_dials"); }
void update_cockpit_screen_mode() { placeholder_call("update_cockpit_screen_mode"); }
void draw_blits() { placeholder_call("draw_blits"); }
void draw_artificial_horizon() { placeholder_call("draw_artificial_horizon"); }
void draw_cockpit_dials() { placeholder_call("draw_cockpit_dials"); }
void set_view_window() { placeholder_call("set_view_window"); }
int32_t hat_glance_option = 0;
int32_t ir_draw_routines = 0;
int32_t own_view_overlays = 0;

// Stand-in for the player helicopter and cockpit module: its switches and
// the calls the keys make, recorded.
int32_t cockpit_panel_shown = 0;
void enter_cockpit_screen_mode() { placeholder_call("enter_cockpit_screen_mode"); }
void leave_cockpit_screen_mode() { placeholder_call("leave_cockpit_screen_mode"); }

// Stand-in for the cockpit's infrared view: off.
int32_t ir_view = 0;

int32_t dial_needle_angle(int32_t) { return 0; }

// ---- the warning lights (recorded).
void set_warning_light(int32_t light, int32_t on) { placeholder_call("set_warning_light %d %d", light, on); }

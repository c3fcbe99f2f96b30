// The free-camera stand-in for the player's helicopter.
#include "sim/heli/vortak_placeholder.h"

#include <algorithm>
#include <cstddef>

#include "dunmoss/graphics/font.h"
#include "dunmoss/graphics/graphics.h"
#include "dunmoss/maths/matrix.h"
#include "dunmoss/maths/trig.h"
#include "dunmoss/runtime/clock.h"
#include "dunmoss/world/objects.h"
#include "dunmoss/world/world.h"
#include "sim/common/geometry.h"
#include "sim/common/mode_state.h"
#include "sim/common/placeholder_log.h"
#include "sim/common/flight_axes.h"
#include "sim/environment/horizon.h"
#include "sim/environment/view_detail.h"
#include "sim/terrain/terrain.h"
#include "sim/weapons/lens_flare.h"
#include "sim/weapons/rain.h"

ClassRecord* class_vortak = nullptr;

namespace {

constexpr int64_t UNITS_PER_METRE = 1024;
constexpr int64_t CS_PER_SECOND = 100;

// A deflection of full scale +-32767 as a share of `rate`, over `cs`.
int64_t deflect(int64_t control, int64_t rate, int64_t cs) {
    control = std::clamp<int64_t>(control, -CONTROL_FULL_SCALE, CONTROL_FULL_SCALE);
    return control * rate * cs / (int64_t{CONTROL_FULL_SCALE} * CS_PER_SECOND);
}

int32_t saturate(int64_t v) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN + 1, INT32_MAX));
}

intptr_t vortak_update(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    fly_vortak(id, frame_delta);
    return id;
}

intptr_t answer_one(int32_t, intptr_t, intptr_t, intptr_t, intptr_t) { return 1; }

// The frame places the view at the object itself.
intptr_t answer_zero(int32_t, intptr_t, intptr_t, intptr_t, intptr_t) { return 0; }

intptr_t become_viewer(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    set_viewer_object(id);
    return id;
}

}  // namespace

VortakData* vortak_data(int32_t id) {
    const ObjectRecord* record = object_record(id);
    if (record == nullptr || class_vortak == nullptr || !class_is_a(record->object_class, class_vortak))
        return nullptr;
    return static_cast<VortakData*>(object_data(id));
}

void fly_vortak(int32_t id, int32_t centiseconds) {
    VortakData* v = vortak_data(id);
    if (v == nullptr) return;
    WorldData& world = v->amobile.mobile.world;
    if (!v->steered) {
        Angles placed{};
        if (world.orientation != nullptr && angles_from_matrix(world.orientation, placed)) v->heading = placed.heading;
        v->steered = 1;
    }
    const int64_t cs = std::clamp(centiseconds, 0, 100);
    // Rudder and stick roll both turn the camera.
    const int64_t turn = std::clamp<int64_t>(int64_t{ControlY} + ControlZ, -CONTROL_FULL_SCALE, CONTROL_FULL_SCALE);
    v->heading = static_cast<int32_t>((v->heading + deflect(turn, VORTAK_TURN_RATE, cs)) & (ANGLE_TURN - 1));
    // The collective runs from +full (down: standing) through 0 (half) to
    // -full (up: top speed), as the lever's axis and the number keys set it.
    const int64_t lever = std::clamp<int64_t>(frame_collective, -CONTROL_FULL_SCALE, CONTROL_FULL_SCALE);
    const int64_t along = deflect((CONTROL_FULL_SCALE - lever) / 2, VORTAK_TOP_SPEED * UNITS_PER_METRE, cs);
    BaseData& at = world.base;
    // Ahead is the orientation's z row: (-sin heading, 0, cos heading).
    at.x = saturate(at.x - along * sin_angle(v->heading) / 4096);
    at.z = saturate(at.z + along * cos_angle(v->heading) / 4096);
    // Stick forward (positive) dives.
    at.y = saturate(at.y - deflect(ControlX, VORTAK_CLIMB_RATE * UNITS_PER_METRE, cs));
    const int32_t ground = get_terrain_height(at.x, at.z);
    if (ground != NO_HEIGHT) at.y = std::max(at.y, saturate(int64_t{ground} + VORTAK_GROUND_CLEARANCE));
    int32_t* words = v->amobile.mobile.words;
    words[MOBILE_ANGLE_WORD] = v->pitch;
    words[MOBILE_ANGLE_WORD + 1] = v->heading;
    words[MOBILE_ANGLE_WORD + 2] = 0;
    if (world.orientation != nullptr) matrix_from_angles(world.orientation, Angles{v->pitch, v->heading, 0});
    world.countdown = 0;  // every frame
}

int init_vortak_class() {
    class_vortak = create_class(sizeof(ClassRecord), "Vortak", sizeof(VortakData), class_a_mobile);
    ClassRecord* c = class_vortak;
    declare_method(c, "update", 1, vortak_update);
    declare_method(c, "update_viewpos", 1, answer_zero);
    declare_method(c, "is_alive", 1, answer_one);
    declare_method(c, "am_i_vortak", 1, answer_one);
    declare_method(c, "become_viewer", 1, become_viewer);
    return 1;
}

// Stand-in until the module is built: class inits create nothing and
// answer success, set-ups succeed, queries and flags are 0.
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
sColour hud_colour_table[HUD_COLOUR_COUNT];
int32_t cockpit_drawing_flag = 0;
int32_t cockpit_shape_reselect = 0;

void load_needle_shape() {}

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
    draw_horizon_band();
    update_lightning();
}
void draw_view_overlays() {
    placeholder_call("draw_view_overlays");
    update_rain();
    draw_rain();
    draw_lightning_flash();
    draw_lens_flare();
}
void draw_screen_overlays() { placeholder_call("draw_screen_overlays"); }
void update_ground_markers() { placeholder_call("update_ground_markers"); }
int32_t sensor_view_on = 0;
int32_t sensor_world_visible = 1;
float get_sensor_zoom() {
    placeholder_call("get_sensor_zoom");
    return 1.0f;
}
int32_t hat_glance_option = 0;
int32_t ir_draw_routines = 0;
int32_t own_view_overlays = 0;

// Stand-in for the player helicopter and cockpit module: its switches and
// the calls the keys make, recorded.
int32_t cockpit_panel_shown = 0;
int32_t chasecam_active = 0;
int32_t camera_external_view = 0;
int32_t building_collisions = 1;
int32_t rotor_strikes = 1;

HeliKeyFields* heli_key_fields(int32_t helicopter) {
    PlaceholderWorld& w = placeholder_world;
    return helicopter != 0 && helicopter == w.heli_id ? &w.heli : nullptr;
}

int32_t get_chasecam() { return placeholder_world.chasecam; }
int32_t new_dropcam() {
    placeholder_call("new_dropcam");
    return placeholder_world.dropcam;
}
int32_t get_dropcam() { return placeholder_world.dropcam; }

void toggle_auto_pilot_state(int32_t mode) { placeholder_call("toggle_auto_pilot_state %d", mode); }
void toggle_engines(int32_t helicopter) { placeholder_call("toggle_engines %d", helicopter); }
void set_engines_running(HeliKeyFields*, int32_t helicopter) {
    placeholder_call("set_engines_running %d", helicopter);
}
void change_burst_limit(int32_t step) { placeholder_call("change_burst_limit %d", step); }
void toggle_lobl_mode() { placeholder_call("toggle_lobl_mode"); }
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

// Stand-in for the cockpit's infrared view: off, with the least heat level.
int32_t ir_view = 0;

int32_t ir_minimum_heat_level() { return 255; }

// Stand-in for the HUD's text routine until the cockpit exists: the text is
// drawn in the current font, without the HUD's shake offset.
void draw_hud_text(int x, int y, const char* text, const sColour* colour) {
    draw_text(text, x, y, colour);
}


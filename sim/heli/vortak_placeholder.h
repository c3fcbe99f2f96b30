// The player's helicopter until the helicopter module exists: class Vortak,
// an A_mobile that flies as a free camera. The flight axes steer it (ControlY
// and ControlZ turn, ControlX climbs and dives, the collective sets the speed:
// standing with the collective down at +full, top speed at -full) and
// it never goes lower than 2 m above the ground under it.
#pragma once

#include <cstdint>

#include "dunmoss/graphics/graphics.h"
#include "sim/common/force_feedback.h"  // the forces, for their callers
#include "sim/common/placeholder_log.h"
#include "sim/objects/a_mobile.h"

struct FilePath;

inline constexpr int32_t VORTAK_GROUND_CLEARANCE = 2048;  // world units (2 m)
inline constexpr int32_t VORTAK_TOP_SPEED = 100;          // m/s with the collective full up
inline constexpr int32_t VORTAK_CLIMB_RATE = 20;          // m/s at full stick
inline constexpr int32_t VORTAK_TURN_RATE = 0x4000;       // angle units a second at full deflection

struct VortakData {
    AMobileData amobile;
    int32_t heading;  // angle units (0x10000 a turn)
    int32_t pitch;
    int32_t steered;  // 0 until the heading was taken from the placed orientation
};

extern ClassRecord* class_vortak;

int init_vortak_class();
VortakData* vortak_data(int32_t id);

// One step of the free camera over `centiseconds` of game time.
void fly_vortak(int32_t id, int32_t centiseconds);

// ---- the cockpit, cameras and HUD until they are built (their calls are logged)
struct FilePath;

int init_chasecam_class();
int init_track_class();
int init_rotate_class();
int init_cockpit_class();
int init_vrtkwpns_class();
int init_sensor_class();
int init_head_class();
int init_gunner_class();
int init_dial_class();
int init_dropcam_class();

// Start-up of the HUD, cockpit pictures, damage messages and frame-rate digits.
void init_hud();
void init_cockpit();
void init_scockpit();
void init_component_damage();
void init_frame_counter();
void free_frame_counter();
void new_read_heli_data();
void free_heli_data();
// The HUD's colours, filled at start-up with the current drawing colour.
inline constexpr int HUD_COLOUR_COUNT = 28;
extern sColour hud_colour_table[HUD_COLOUR_COUNT];
// Cleared at start-up: the cockpit draws nothing until a flight starts.
extern int32_t cockpit_drawing_flag;
// Set when the cockpit must choose its shapes again for the display.
extern int32_t cockpit_shape_reselect;

// The cockpit compass needle's shape.
void load_needle_shape();
// Per-frame cockpit, instrument and overlay steps of the flight frame.
void clear_warning_lights();
void draw_damage_status(int32_t component);
void update_dials();
void update_cockpit_screen_mode();
void draw_blits();
void draw_artificial_horizon();
void draw_cockpit_dials();
void draw_scockpit_dials();
void set_view_window();
void draw_view_background();  // the view's pre-object pass: the horizon band first
void draw_view_overlays();    // the view's post-object pass
void draw_screen_overlays();
void update_ground_markers();
// The sensor view: on/off, its zoom, and whether the outside world shows.
extern int32_t sensor_view_on;
extern int32_t sensor_world_visible;
float get_sensor_zoom();
// The hat-glance option (glances instead of head moves).
extern int32_t hat_glance_option;
// The draw-routine switch of the effects (1 while the IR view is on) and the
// overlays' flag for the player's own view in split cockpit view.
extern int32_t ir_draw_routines;
extern int32_t own_view_overlays;

// The keys' switches and calls.
// Cockpit and camera state shared with the cockpit module.
extern int32_t cockpit_panel_shown;   // the 2D panel
extern int32_t chasecam_active;       // the chase camera's active flag
extern int32_t camera_external_view;  // 1 while an outside view is shown
extern int32_t building_collisions;   // flight-model switches, start 1
extern int32_t rotor_strikes;
HeliKeyFields* heli_key_fields(int32_t helicopter);
int32_t get_chasecam();
void toggle_auto_pilot_state(int32_t mode);
void toggle_engines(int32_t helicopter);
void set_engines_running(HeliKeyFields* record, int32_t helicopter);
void change_burst_limit(int32_t step);
void toggle_lobl_mode();
void dispense_chaff(int32_t helicopter, int32_t side, const int32_t* point);
void dispense_flare();
void call_artillery_on_target(int32_t helicopter, int32_t argument);
void destroy_component(int32_t helicopter, int32_t component);
void toggle_winglights();
void toggle_ir_chasecam();
void change_hud_brightness(int32_t brighter);
void move_dropcam(int32_t down);
int32_t new_dropcam();
int32_t get_dropcam();
void set_glance_view(int32_t glance, int32_t flag);
void enter_cockpit_screen_mode();
void leave_cockpit_screen_mode();



// What the shell calls of the player helicopter and cockpit module.
#pragma once

#include <cstdint>

#include "dunmoss/graphics/graphics.h"

struct FilePath;

int init_chasecam_class();
int init_track_class();
int init_rotate_class();
int init_cockpit_class();
int init_vrtkwpns_class();
int init_vortak_class();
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
